/*
 * Reads many units in parallel and turns each answer into one table row. ReadInventory merges the
 * request's addresses into one sorted list, reads them on worker threads and passes the rows
 * through a buffer that restores address order before the caller sees them. The buffer's lock
 * guards the waiting rows and the progress counts, and both callbacks run under it.
 * InventoryHeader and InventoryRecord lay out their columns in the same sequence, so a change to
 * one must be matched in the other.
 */
#include "site/inventory.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "core/device_result.h"
#include "core/field_edit.h"
#include "core/parameter_catalogue.h"
#include "core/vel_type.h"
#include "device/read_out.h"
#include "site/csv.h"
#include "site/edited_list.h"
#include "site/task_threads.h"

namespace vel::site {
namespace {

struct Address {
    std::uint32_t number;
    bool named;
};

// Every address once, in ascending order; named wins over swept.
std::vector<Address> AllAddresses(const InventoryRequest& request)
{
    std::vector<Address> all;
    for (const std::uint32_t a : request.targets.named)
        all.push_back({a, true});
    for (const std::uint32_t a : request.targets.swept)
        all.push_back({a, false});
    // Keys that AddressNumber does not turn into a number are left out and add no row.
    for (const auto& [text, identity] : request.identities) {
        if (const std::optional<std::uint32_t> a = AddressNumber(text))
            all.push_back({*a, false});
    }
    std::ranges::sort(all, [](const Address& x, const Address& y) {
        return x.number != y.number ? x.number < y.number : x.named > y.named;
    });
    // Iterator form: clang 14 cannot use libstdc++ 12's subrange that ranges::unique returns.
    all.erase(std::unique(all.begin(), all.end(),
                          [](const Address& x, const Address& y) { return x.number == y.number; }),
              all.end());
    return all;
}

InventoryRow ReadRow(const Address& address, const InventoryRequest& request,
                     std::stop_token cutReads)
{
    InventoryRow row;
    row.address = address.number;
    row.named = address.named;
    const std::string text = AddressText(address.number);
    // The lookup is by text: an identity is found only when its key is spelled as AddressText
    // writes the address.
    if (const auto found = request.identities.find(text); found != request.identities.end())
        row.identity = found->second;
    device::ReadResult read = device::ReadVelSettings(text, request.password, cutReads);
    // A failure counts as interrupted whenever a stop is pending by now, even if the read failed
    // for a reason of its own.
    row.interrupted = read.code != core::DeviceResult::Ok && cutReads.stop_requested();
    row.result = read.code;
    row.message = std::move(read.message);
    row.settings = std::move(read.settings);
    return row;
}

// Hands rows on in address order while they finish in any order.
class OrderedRows {
public:
    // The callbacks are held by reference and must outlive this object.
    OrderedRows(std::size_t count, const std::function<void(const InventoryRow&)>& onRow,
                const ProgressReport& progress)
        : m_rows(count), m_onRow(onRow), m_progress(progress)
    {
        m_state.total = count;
    }

    // Stores the row, then hands on the unbroken run of finished rows from m_next. If rows 1 and 2
    // finish first, nothing goes out until row 0 arrives; then all three follow in one call.
    void Done(std::size_t index, InventoryRow row)
    {
        const std::lock_guard lock(m_mutex);
        ++m_state.done;
        // A unit that answers with an error is both found and a failure, while a swept address
        // without a unit is neither.
        if (row.result != core::DeviceResult::NoConnection)
            ++m_state.found;
        if (IsListed(row) && row.result != core::DeviceResult::Ok)
            ++m_state.failures;
        m_rows[index] = std::move(row);
        for (; m_next < m_rows.size() && m_rows[m_next]; ++m_next) {
            m_onRow(*m_rows[m_next]);
            m_rows[m_next].reset();
        }
        if (m_progress)
            m_progress(m_state);
    }

private:
    std::mutex m_mutex;
    std::vector<std::optional<InventoryRow>> m_rows;
    std::size_t m_next = 0;
    Progress m_state;
    const std::function<void(const InventoryRow&)>& m_onRow;
    const ProgressReport& m_progress;
};

} // namespace

bool IsListed(const InventoryRow& row)
{
    return row.named || row.result != core::DeviceResult::NoConnection;
}

std::map<std::string, core::TCEVELDevice>
IdentitiesByAddress(const std::vector<core::TCEVELDevice>& units)
{
    std::map<std::string, core::TCEVELDevice> identities;
    // emplace leaves an existing key alone, which is what keeps the first answer.
    for (const core::TCEVELDevice& unit : units)
        identities.emplace(unit.IPAddress, unit);
    return identities;
}

void ReadInventory(const InventoryRequest& request, const StopRequests& stop,
                   const std::function<void(const InventoryRow&)>& onRow,
                   const ProgressReport& progress)
{
    const std::vector<Address> addresses = AllAddresses(request);
    OrderedRows rows(addresses.size(), onRow, progress);
    RunOnThreads(
        addresses.size(), request.jobs,
        [&](std::size_t i) { rows.Done(i, ReadRow(addresses[i], request, stop.cutReads)); },
        [&] { return !stop.noNewUnits.stop_requested(); });
}

std::vector<std::string> InventoryHeader()
{
    std::vector<std::string> header = {"address",
                                       "mac",
                                       "type",
                                       "version",
                                       "name",
                                       std::string(kResultColumn),
                                       std::string(kMessageColumn)};
    for (const std::string_view field : core::FieldNames())
        header.emplace_back(field);
    for (const core::catalogue::ReadEntry& entry : core::catalogue::kReadOrder)
        header.emplace_back(entry.name);
    return header;
}

std::size_t InventoryColumn(std::string_view name)
{
    // The index comes from a freshly built header, so it follows any change of the columns. An
    // unknown name gives the header's size, one past the last column.
    const std::vector<std::string> header = InventoryHeader();
    return static_cast<std::size_t>(std::ranges::find(header, name) - header.begin());
}

std::vector<std::string> InventoryRecord(const InventoryRow& row)
{
    std::vector<std::string> record = {AddressText(row.address)};
    if (row.identity) {
        record.insert(record.end(), {row.identity->MACAddress, row.identity->TypeName,
                                     row.identity->Version, row.identity->DeviceName});
    } else {
        // Four empty cells stand in for mac, type, version and name, so the later columns stay in
        // place.
        record.resize(record.size() + 4);
    }
    record.push_back(std::to_string(static_cast<int>(row.result)));
    record.push_back(row.message);
    const bool read = row.result == core::DeviceResult::Ok;
    const core::TVelType kind = core::GetVelType(row.settings);
    // Even a good read can give nullopt here, when the window could not take the settings. The
    // field cells are then empty, but the raw settings are still written below.
    const std::optional<core::WindowFields> shown =
        read ? FilledFields(row.settings) : std::nullopt;
    for (const std::string_view field : core::FieldNames()) {
        const bool written = shown && core::KindWritesField(kind, field);
        record.push_back(written ? core::FieldText(*shown, field) : std::string());
    }
    for (const core::catalogue::ReadEntry& entry : core::catalogue::kReadOrder)
        record.push_back(read ? row.settings.Value(entry.name) : std::string());
    for (std::string& cell : record)
        cell = InertCell(cell);
    return record;
}

} // namespace vel::site
