// The read-out's 62 page look-ups on synthetic configuration pages of growing size, and on
// pages crafted against a backtracking search.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/page_parsing.h"
#include "core/parameter_catalogue.h"

namespace {

using vel::core::catalogue::kReadOrder;
using vel::core::catalogue::ReadBy;

// Builds HTML pages in memory and times looking up the kReadOrder entries from index 1 on, one
// pass over them per iteration. For the ordinary pages, ReadOutRows makes the field rows and
// records the values they hold, MakePage mixes them with filler, and CheckPage compares each
// look-up with its record before timing starts. The records rely on order: expected[i - 1] belongs
// to kReadOrder[i]. The crafted pages have no recorded values and are timed unchecked.
struct SyntheticPage {
    std::string text;
    std::vector<std::pair<std::string, std::string>> expected; // name, value
};

// Options run from 0 to 7; a selected number outside that range would leave the list with no
// selected option.
std::string SelectList(const std::string& name, int selected)
{
    std::string list = "<tr><td>" + name + "</td><td>\n  <select name=" + name + " size=1>\n";
    for (int option = 0; option < 8; ++option) {
        list += "    <option value=" + std::to_string(option) +
                (option == selected ? " selected" : "") + ">Режим " + std::to_string(option) +
                "</option>\n";
    }
    return list + "  </select>\n</td></tr>\n";
}

std::string InputField(const std::string& name, const std::string& value)
{
    // The first letter of the name decides the form: S fields get a quoted value, the others a
    // bare one, so the page exercises both spellings.
    const bool text = name[0] == 'S';
    return "<tr><td>Параметр " + name + "</td><td><input type=text name=" + name +
           " size=" + (text ? "32" : "3") + " maxlength=" + (text ? "64" : "3") +
           " value=" + (text ? "\"" + value + "\"" : value) + "></td></tr>\n";
}

// The read-out's own fields, in read-out order.
std::vector<std::string> ReadOutRows(SyntheticPage& page)
{
    std::vector<std::string> rows;
    // Entry 0 is left out here and in the loops that check and time, which keeps rows, records and
    // look-ups aligned.
    for (std::size_t field = 1; field < kReadOrder.size(); ++field) {
        const std::string name(kReadOrder[field].name);
        std::string value;
        if (kReadOrder[field].by == ReadBy::Select) {
            // The remainder keeps the choice within the eight options of SelectList: field 13
            // selects option 5.
            value = std::to_string(field % 8);
            rows.push_back(SelectList(name, static_cast<int>(field % 8)));
        } else if (name == "B277b7") {
            // Must agree with the radio button marked checked in the row below, or CheckPage
            // aborts.
            value = "1";
            rows.emplace_back("<tr><td><input type=radio name=B277b7 value=0>"
                              "<input type=radio name=B277b7 value=1 checked></td></tr>\n");
        } else {
            value = name[0] == 'S' ? "10.1.2." + std::to_string(field) : std::to_string(field);
            rows.push_back(InputField(name, value));
        }
        page.expected.emplace_back(name, value);
    }
    return rows;
}

// Rows of other parameters whose names share prefixes with the read ones (B1000 begins
// like B1), as on a unit's page.
std::string FillerRow(int i)
{
    // The four kinds take turns, and the number keeps the names distinct: i = 4 gives B1004 with
    // value 4, i = 5 gives S3005, i = 6 gives list B7006 with option 6 selected, and i = 7 gives a
    // note without any field.
    switch (i % 4) {
    case 0:
        return InputField("B" + std::to_string(1000 + i), std::to_string(i % 256));
    case 1:
        return InputField("S" + std::to_string(3000 + i),
                          "rtp://10.0.0." + std::to_string(i % 250) + ":5004&#32;x");
    case 2:
        return SelectList("B" + std::to_string(7000 + i), i % 8);
    default:
        return "<tr><td colspan=2 class=note>Строка справки " + std::to_string(i) +
               ": значения вступают в силу после перезапуска блока.</td></tr>\n";
    }
}

// A page of about size bytes with the read-out's fields spread evenly between the others.
SyntheticPage MakePage(std::size_t size)
{
    SyntheticPage page;
    const std::string head = "<html><head><meta charset=utf-8><title>Настройки</title></head>"
                             "<body>\n<form name=adv action=setup.cgi method=post>\n"
                             "<table class=cfg>\n";
    const std::string tail =
        "</table>\n<input type=submit value=\"Применить\">\n</form></body></html>\n";
    const std::vector<std::string> fields = ReadOutRows(page);
    // The fixed parts are counted first and filler only makes up the rest. A size below their sum
    // gives a page without filler, and otherwise the page passes the size by less than one filler
    // row.
    std::size_t bytes = head.size() + tail.size();
    for (const auto& row : fields)
        bytes += row.size();
    std::vector<std::string> filler;
    for (int i = 0; bytes < size; ++i) {
        filler.push_back(FillerRow(i));
        bytes += filler.back().size();
    }

    page.text = head;
    page.text.reserve(bytes);
    std::size_t next = 0;
    // Runs until both lists are used up, so fields still waiting after the last filler row are
    // added one per pass.
    for (std::size_t row = 0; row < filler.size() || next < fields.size(); ++row) {
        if (row < filler.size())
            page.text += filler[row];
        // Field number next waits for its proportional place among the filler: with 620 filler
        // rows and 62 fields, field 0 follows row 0, field 1 row 10 and field 2 row 20. Without
        // filler the threshold is 0 and the fields simply follow one another.
        if (next < fields.size() && row >= next * filler.size() / fields.size())
            page.text += fields[next++];
    }
    page.text += tail;
    return page;
}

// Shared by the check and both benchmarks, so what is timed is the same call that was checked.
// Whatever is not read by Select goes to the input look-up.
std::string Extract(std::string_view name, ReadBy by, std::string_view page)
{
    return by == ReadBy::Select ? vel::core::GetSelectValue(name, page)
                                : vel::core::GetInputValue(name, page);
}

// A page whose values come out wrong would time the wrong work, so each page is checked once.
void CheckPage(const SyntheticPage& page)
{
    for (std::size_t i = 1; i < kReadOrder.size(); ++i) {
        const std::string value = Extract(kReadOrder[i].name, kReadOrder[i].by, page.text);
        if (value != page.expected[i - 1].second) {
            std::fprintf(stderr, "%s: read \"%s\", page holds \"%s\"\n",
                         page.expected[i - 1].first.c_str(), value.c_str(),
                         page.expected[i - 1].second.c_str());
            std::abort();
        }
    }
}

void BM_ReadOutValues(benchmark::State& state)
{
    // Building and checking happen before the state loop and so stay out of the measured time.
    const SyntheticPage page = MakePage(static_cast<std::size_t>(state.range(0)));
    CheckPage(page);
    for (auto _ : state) {
        for (std::size_t i = 1; i < kReadOrder.size(); ++i)
            benchmark::DoNotOptimize(Extract(kReadOrder[i].name, kReadOrder[i].by, page.text));
    }
    // The fit uses the real length of the text, since the page only approximates the requested
    // size.
    state.SetComplexityN(static_cast<std::int64_t>(page.text.size()));
    // Counts the page once per iteration, although each iteration looks up every timed field in
    // it; the rate is therefore for a whole read-out, not for a single look-up.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.text.size()));
    state.counters["page_bytes"] = static_cast<double>(page.text.size());
}

BENCHMARK(BM_ReadOutValues)
    ->Arg(16 << 10)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Pages built against a backtracking search: list option tags that never close, in one list
// named B505 or in five lists whose tags name all ten list fields, and one input tag of
// names without a usable value.
std::string OpenOptions(const std::string& names, std::size_t size)
{
    // After the list's own tag, no > follows until the one in the closing select tag, so each
    // option start leaves a search running on to the end of the list.
    std::string page = "<select " + names + ">";
    while (page.size() < size)
        page += "<option value=1 selected ";
    return page + "</select>";
}

std::string CraftedPage(std::int64_t kind, std::size_t size)
{
    switch (kind) {
    case 0:
        return OpenOptions("name=B505", size);
    // Each of the five lists carries all the list names, so no list can be passed over by its
    // name, and each takes a fifth of the size.
    case 1: {
        std::string names;
        for (const auto& entry : kReadOrder) {
            if (entry.by == ReadBy::Select)
                names += "name=" + std::string(entry.name) + " ";
        }
        std::string page;
        for (int list = 0; list < 5; ++list)
            page += OpenOptions(names, size / 5);
        return page;
    }
    // A single tag spans the whole page, and each name in it is followed by a value starting with
    // a hyphen, which is not a word character.
    default: {
        std::string page = "<input ";
        while (page.size() < size)
            page += "name=B0 value=-";
        return page + ">";
    }
    }
}

void BM_ReadOutCraftedPage(benchmark::State& state)
{
    const std::string page = CraftedPage(state.range(0), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        for (std::size_t i = 1; i < kReadOrder.size(); ++i)
            benchmark::DoNotOptimize(Extract(kReadOrder[i].name, kReadOrder[i].by, page));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["page_bytes"] = static_cast<double>(page.size());
}

// Three kinds times three sizes give nine runs.
BENCHMARK(BM_ReadOutCraftedPage)
    ->ArgNames({"kind", "bytes"})
    ->ArgsProduct({{0, 1, 2}, {34 << 10, 125 << 10, 8 << 20}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
