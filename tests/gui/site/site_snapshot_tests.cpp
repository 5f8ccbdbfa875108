// The saved site file: what it keeps of each read unit, that it reads back as written, that
// nothing else is taken for one, and what a later read of the site says changed since.
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/device_result.h"
#include "core/field_edit.h"
#include "gui/site/site_snapshot.h"
#include "gui/site/site_table_model.h"
#include "site/inventory.h"
#include "site/job_defaults.h"
#include "site/targets.h"
#include "support/fixtures.h"

namespace vel::gui {
namespace {

using Settings = std::map<std::string, std::string>;
using Changes = QList<QStringList>;      // {field, before, after}
using Answer = std::vector<std::string>; // version, name, type

// The tests hold expected values as UTF-8 std::string so that they can be joined with +. This
// turns one into the QString that the snapshot and the comparison use.
QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}
QStringList Texts(std::initializer_list<std::string> utf8)
{
    QStringList texts;
    for (const std::string& text : utf8)
        texts.append(Text(text));
    return texts;
}

// Laid over the terminal read-out, these values turn it into a central unit's. VELTYPE decides the
// kind, shown as "ВЕЛ ГЛ", and S944 comes out as StreamIPAddrGLEdit. The other two are not shown
// as they stand: 6 and 16 are held here, while both remaining stream fields read 2.
const Settings kCentral = {
    {"VELTYPE", "VELGL"}, {"B527", "6"}, {"S944", "239.0.0.5"}, {"B505", "16"}};

// A row for an address with the given outcome, before any settings or search answer is added. The
// address must be a valid one, since its number is taken without a check. The row counts as named,
// so a silent address is still reported unless the caller clears that flag.
site::InventoryRow Row(const QString& address, core::DeviceResult result)
{
    site::InventoryRow row;
    row.address = site::AddressNumber(address.toStdString()).value();
    row.named = true;
    row.result = result;
    row.message = std::string(core::DeviceResultMessage(result));
    return row;
}

// A terminal unit's read-out as the read gives it, with the given values over it.
site::InventoryRow ReadRow(const QString& address, const Settings& values = {})
{
    // The fixture is parsed anew on each call, so values set over one row never reach another.
    // Tests rely on what it holds: volume 75 (B244), the name "Зал 1" (S98) and the location
    // "hall" (S462).
    site::InventoryRow row = Row(address, core::DeviceResult::Ok);
    row.settings = core::SettingsList(test::FixtureLines("read_out_terminal.list"));
    for (const auto& [name, value] : values)
        row.settings.SetValue(name, value);
    return row;
}

// The search's answer for the row's address.
site::InventoryRow Searched(site::InventoryRow row, const std::string& mac,
                            const std::string& version = "01.6A",
                            const std::string& name = "VEL500",
                            const std::string& type = "ВЕЛ-500 ТН")
{
    // The address comes from the row itself, so the row must have its address before it gets here.
    // The row is taken by value, which leaves the caller's copy without an identity. The arguments
    // run version, name, type, the same order as in Answer, not the order of the members below.
    row.identity = core::TCEVELDevice{.MACAddress = mac,
                                      .IPAddress = site::AddressText(row.address),
                                      .TypeName = type,
                                      .Version = version,
                                      .DeviceName = name};
    return row;
}

// A row described as "MAC ADDRESS [OUTCOME]": MAC "-" for a read without the search; OUTCOME
// "refused" (password), "nothing" (no answer at a named address), "swept" (no answer at a swept
// one) or "cut" (stopped before an answer); read when left out.
site::InventoryRow Described(const QString& description)
{
    const QStringList words = description.split(u' ');
    // value() gives an empty string past the end of the list, so a description of two words counts
    // as a read one. The address is indexed directly below and must be there.
    const QString outcome = words.value(2);
    site::InventoryRow row;
    if (outcome.isEmpty()) {
        row = ReadRow(words[1]);
    } else if (outcome == QLatin1String("refused")) {
        row = Row(words[1], core::DeviceResult::AuthRefused);
    } else {
        // "nothing", "swept" and "cut" share one result code and differ only in the two flags
        // below. Another word would act as "nothing", so a misspelt outcome in a data row goes
        // unnoticed here.
        row = Row(words[1], core::DeviceResult::NoConnection);
        row.named = outcome != QLatin1String("swept");
        // The result and its message still say that nothing answered. The flag alone must make the
        // comparison report "Прервано", as the row "read cut short" expects.
        row.interrupted = outcome == QLatin1String("cut");
    }
    return words[0] == QLatin1String("-") ? row : Searched(row, words[0].toStdString());
}

std::vector<site::InventoryRow> DescribedRows(const QStringList& descriptions)
{
    std::vector<site::InventoryRow> rows;
    for (const QString& description : descriptions)
        rows.push_back(Described(description));
    return rows;
}

// "STATUS MAC SAVED>NOW [RESULT]", "-" for what is not there; the result for a unit that
// answers but is not compared.
QString Describe(const UnitChange& change)
{
    const auto orDash = [](const QString& text) {
        return text.isEmpty() ? QStringLiteral("-") : text;
    };
    QString status;
    switch (change.status) {
    case UnitStatus::Kept:
        status = QStringLiteral("kept");
        break;
    case UnitStatus::New:
        status = QStringLiteral("new");
        break;
    case UnitStatus::Missing:
        status = QStringLiteral("missing");
        break;
    case UnitStatus::Unread:
        status = QStringLiteral("unread");
        break;
    }
    // The four values go in through one arg() call, which replaces all the places in a single
    // pass. Chained calls would look for place markers inside the values already put in.
    QString text =
        QStringLiteral("%1 %2 %3>%4")
            .arg(status, orDash(change.mac), orDash(change.savedAddress), orDash(change.address));
    // A kept unit was read, and a missing one has no answer to show, so neither gets a result. The
    // expected texts in the data rows depend on this.
    if (change.status == UnitStatus::New || change.status == UnitStatus::Unread)
        text += u' ' + change.result;
    return text;
}

// Keeps the order of the changes, so the comparisons below check the order in which fields are
// listed as well as their values.
Changes ChangeList(const std::vector<FieldChange>& fields)
{
    Changes list;
    for (const FieldChange& change : fields)
        list.append({change.field, change.before, change.after});
    return list;
}

// This is 06:30:15.250 in UTC, the moment written in kGoodUnit's "lastRead". QDateTime compares
// moments and not zones, so the two are equal. The 250 milliseconds are there to show a loss of
// precision in the file.
const QDateTime kReadAt(QDate(2026, 3, 1), QTime(9, 30, 15, 250), QTimeZone(3 * 3600));

// A file of one unit with the given members in place of the unit's usual ones.
QByteArray FileWith(const QByteArray& root)
{
    // The argument is the inside of the object without its braces: "version": 1 gives {"format":
    // "velsite", "version": 1}. The format is always right here, so a file made this way gets past
    // the format check and reaches the later ones.
    return "{\"format\": \"velsite\", " + root + "}";
}
// The text goes between the list's brackets as it is. It can be one unit, something that is no
// unit, such as 5, or several units parted by commas.
QByteArray FileOfUnit(const QByteArray& unit)
{
    return FileWith("\"version\": 1, \"units\": [" + unit + "]");
}
// Each member is valid, and opensTheGoodUnitOfTheRefusals proves it. The refusal rows build on
// this text, so a change that made it invalid would blur what they test.
const QByteArray kGoodUnit =
    R"({"mac": "00:1A:2B:00:00:01", "address": "10.0.0.5", "kind": "ВЕЛ ТН", "version": "01.6A",
        "name": "Зал 1", "location": "hall", "fields": {"VolumeEdit": "75"},
        "lastRead": "2026-03-01T06:30:15.250Z"})";

} // namespace

// The cases share one temporary folder, which is removed with the object. Each case that writes
// uses its own file name in it, so no case depends on what another left behind.
class SiteSnapshotTests : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    [[nodiscard]] QString Path(const QString& name) const { return m_folder.filePath(name); }

    // A site of a searched terminal named in Windows-1251, a central unit read without the
    // search and a unit whose password was refused.
    static std::vector<site::InventoryRow> Site()
    {
        // The order and the addresses matter: the table sorts by address, so its first two rows
        // are the two units that the snapshot keeps. In the byte strings, the space after the last
        // escape also ends it; a digit placed right there would be read as part of the hexadecimal
        // number.
        return {Searched(ReadRow(QStringLiteral("10.0.0.5"), {{"S462", "\xDD\xF2\xE0\xE6 2"}}),
                         "00:1A:2B:00:00:01", "01.6A", "\xCF\xEE\xF1\xF2 3"),
                ReadRow(QStringLiteral("10.0.0.6"), kCentral),
                Row(QStringLiteral("10.0.0.7"), core::DeviceResult::AuthRefused)};
    }

private Q_SLOTS:
    // Qt Test runs no other case when this one fails, so a missing folder is reported once and not
    // as a failure of every save.
    void initTestCase() { QVERIFY(m_folder.isValid()); }

    // The file keeps what the site window shows of each read unit.
    void keepsWhatTheTableShows()
    {
        const std::vector<site::InventoryRow> rows = Site();
        const SiteSnapshot snapshot = TakeSnapshot(rows, kReadAt);
        // Three rows go in and two units come out, because the unit that refused the password has
        // no read-out to keep.
        QCOMPARE(snapshot.units.size(), std::size_t{2});

        SiteTableModel model;
        for (const site::InventoryRow& row : rows)
            model.SetRow(row);
        for (int row = 0; row < 2; ++row) {
            const SnapshotUnit& unit = snapshot.units[static_cast<std::size_t>(row)];
            // The cells are gathered by header text, so the check does not depend on where a
            // column stands in the table.
            std::map<QString, QString> shown;
            for (int column = 0; column < model.columnCount(); ++column) {
                shown[model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()] =
                    model.index(row, column).data().toString();
            }
            QCOMPARE(unit.address, shown[QStringLiteral("IP-адрес")]);
            QCOMPARE(unit.mac, shown[QStringLiteral("MAC-адрес")]);
            QCOMPARE(unit.kind, shown[QStringLiteral("Тип")]);
            QCOMPARE(unit.version, shown[QStringLiteral("Версия")]);
            QCOMPARE(unit.name, shown[QStringLiteral("Имя")]);
            QCOMPARE(unit.location, shown[QStringLiteral("Место")]);
            // Together with the loop below, this shows that a unit keeps an entry for each field
            // of the window, including those that its kind does not have. Those are stored as
            // empty text. CompareSite treats an empty value and an absent one differently, so they
            // must not be dropped.
            QCOMPARE(unit.fields.size(), core::FieldNames().size());
            for (const auto& [field, value] : unit.fields)
                QCOMPARE(value, shown.at(field));
            QCOMPARE(unit.lastRead, kReadAt);
        }
        // The checks above only show that the file and the table agree. These literal values would
        // also catch both being wrong in the same way, for example by leaving the Windows-1251
        // bytes undecoded.
        QCOMPARE(snapshot.units[0].name, QStringLiteral("Пост 3"));
        QCOMPARE(snapshot.units[0].location, QStringLiteral("Этаж 2"));
        // This unit has no search answer, so its kind comes from the VELTYPE setting of its
        // read-out.
        QCOMPARE(snapshot.units[1].kind, QStringLiteral("ВЕЛ ГЛ"));
        QCOMPARE(snapshot.units[1].fields.at(QStringLiteral("StreamIPAddrGLEdit")),
                 QStringLiteral("239.0.0.5"));
    }

    void readsBackWhatItSaved()
    {
        const SiteSnapshot snapshot = TakeSnapshot(Site(), kReadAt);
        const QString path = Path(QStringLiteral("round.velsite"));
        // SaveSite returns the error text, so an empty string means that the file was written.
        QCOMPARE(SaveSite(snapshot, path), QString());
        const SiteFileRead read = LoadSite(path);
        QCOMPARE(read.error, QString());
        QVERIFY(read.snapshot == snapshot);
        // The moment must survive to the millisecond, whatever zone the file writes it in.
        QCOMPARE(read.snapshot.units[0].lastRead.toMSecsSinceEpoch(), kReadAt.toMSecsSinceEpoch());

        // A round trip would also pass if saving and loading agreed on some other layout. Looking
        // at the JSON itself pins the format name and version number by which files already saved
        // are recognised.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(root.value(QStringLiteral("format")).toString(), QStringLiteral("velsite"));
        QCOMPARE(root.value(QStringLiteral("version")).toInt(), 1);
    }

    void savesOverAnEarlierFile()
    {
        const QString path = Path(QStringLiteral("again.velsite"));
        const std::vector<site::InventoryRow> rows = Site();
        QCOMPARE(SaveSite(TakeSnapshot(rows, kReadAt), path), QString());
        // One unit instead of two makes the second file shorter than the first. If the old content
        // were not cut off, its tail would follow the new JSON and the load below would fail. The
        // time is a minute later, so the two snapshots differ in that too.
        const SiteSnapshot later = TakeSnapshot({rows[1]}, kReadAt.addSecs(60));
        QCOMPARE(SaveSite(later, path), QString());
        QVERIFY(LoadSite(path).snapshot == later);
    }

    void saysWhyAFileCannotBeSavedOrOpened()
    {
        // The folder in this path is never created, so both saving and opening fail. Only the
        // start of each message is compared, since the reason after it is not the program's own
        // wording.
        const QString nowhere = Path(QStringLiteral("no-such-folder/site.velsite"));
        QVERIFY(SaveSite(TakeSnapshot(Site(), kReadAt), nowhere)
                    .startsWith(QStringLiteral("Не удалось сохранить файл объекта: ")));
        const SiteFileRead read = LoadSite(nowhere);
        QVERIFY(read.error.startsWith(QStringLiteral("Не удалось открыть файл объекта: ")));
        QVERIFY(read.snapshot.units.empty());
    }

    void refusesWhatIsNoSiteFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // Two refusals are told apart. Bytes that are not a JSON object with the format "velsite"
        // are no site file at all. Once the format is right, an error is put down to the version
        // or to damage in a named place.
        const QString notSite = QStringLiteral("Файл не является файлом объекта");
        const auto damaged = [](const char* why) {
            return QStringLiteral("Файл объекта повреждён: ") + QString::fromUtf8(why);
        };
        // Rows made from this text fail only for what is done to it, by cutting it here or padding
        // it at the end.
        const QByteArray good = FileOfUnit(kGoodUnit);

        QTest::newRow("empty") << QByteArray() << notSite;
        QTest::newRow("not JSON") << QByteArray("velsite 1") << notSite;
        QTest::newRow("a table") << QByteArray("address,mac\r\n10.0.0.5,00:1A:2B:00:00:01\r\n")
                                 << notSite;
        QTest::newRow("a list") << QByteArray("[]") << notSite;
        QTest::newRow("truncated") << good.left(good.size() / 2) << notSite;
        QTest::newRow("nested past the parser's depth") << QByteArray(100000, '[') << notSite;
        QTest::newRow("no format") << QByteArray(R"({"version": 1, "units": []})") << notSite;
        QTest::newRow("another format")
            << QByteArray(R"({"format": "velplan", "version": 1, "units": []})") << notSite;
        QTest::newRow("format not text")
            << QByteArray(R"({"format": 1, "version": 1, "units": []})") << notSite;
        // The rest of the file is well formed, so the version number alone refuses it. The message
        // gives the number found in the file.
        QTest::newRow("a later version")
            << FileWith(R"("version": 2, "units": [])")
            << QStringLiteral("Версия файла объекта 2 не поддерживается");
        QTest::newRow("version 0") << FileWith(R"("version": 0, "units": [])")
                                   << QStringLiteral("Версия файла объекта 0 не поддерживается");
        QTest::newRow("version as text")
            << FileWith(R"("version": "1", "units": [])") << damaged("номер версии не целое число");
        QTest::newRow("fractional version")
            << FileWith(R"("version": 1.5, "units": [])") << damaged("номер версии не целое число");
        // 1e300 has no fractional part but fits no integer type. It must be refused as no whole
        // number rather than be converted to some version.
        QTest::newRow("version beyond any") << FileWith(R"("version": 1e300, "units": [])")
                                            << damaged("номер версии не целое число");
        QTest::newRow("no version")
            << FileWith(R"("units": [])") << damaged("номер версии не целое число");
        QTest::newRow("no units") << FileWith(R"("version": 1)") << damaged("нет списка блоков");
        QTest::newRow("units not a list")
            << FileWith(R"("version": 1, "units": {})") << damaged("нет списка блоков");
        QTest::newRow("unit not an object")
            << FileOfUnit("5") << damaged("блок 1 не описан как блок");
        // The first unit is good, so the error must come from the second. Units are counted from 1
        // in the messages, which is why it is called "блок 2".
        QTest::newRow("second unit's MAC a number")
            << FileOfUnit(kGoodUnit + R"(, {"address": "10.0.0.6", "mac": 7})")
            << damaged("у блока 2 поле «mac» не текст");
        QTest::newRow("name a list") << FileOfUnit(R"({"address": "10.0.0.6", "name": []})")
                                     << damaged("у блока 1 поле «name» не текст");
        QTest::newRow("no address") << FileOfUnit(R"({"mac": "00:1A:2B:00:00:01"})")
                                    << damaged("у блока 1 нет верного IP-адреса");
        QTest::newRow("address no address") << FileOfUnit(R"({"address": "10.0.0.256"})")
                                            << damaged("у блока 1 нет верного IP-адреса");
        QTest::newRow("address a number") << FileOfUnit(R"({"address": 167772165})")
                                          << damaged("у блока 1 нет верного IP-адреса");
        QTest::newRow("fields a list") << FileOfUnit(R"({"address": "10.0.0.5", "fields": []})")
                                       << damaged("у блока 1 поле «fields» не набор полей окна");
        // The good unit holds the same volume as the text "75". A bare number is refused and not
        // converted.
        QTest::newRow("field value a number")
            << FileOfUnit(R"({"address": "10.0.0.5", "fields": {"VolumeEdit": 75}})")
            << damaged("у блока 1 поле «VolumeEdit» не текст");
        QTest::newRow("read time no time")
            << FileOfUnit(R"({"address": "10.0.0.5", "lastRead": "вчера"})")
            << damaged("у блока 1 неверное время чтения «вчера»");
        // A time of the wrong JSON type and a text that is no time get different messages; compare
        // the row above.
        QTest::newRow("read time a number")
            << FileOfUnit(R"({"address": "10.0.0.5", "lastRead": 1})")
            << damaged("у блока 1 поле «lastRead» не текст");
        // A good file padded past the bound: refused for its size alone.
        QByteArray huge = good;
        // The padding brings the file to exactly one byte over the limit: the good size plus
        // (limit - good size + 1). Trailing spaces are allowed in JSON, so the parser would have
        // no objection to them.
        huge.append(static_cast<qsizetype>(site::kMaxSiteFileBytes) - good.size() + 1, ' ');
        QTest::newRow("larger than a site file can be")
            << huge << QStringLiteral("Не удалось открыть файл объекта: файл больше 16 МБ");
    }

    void refusesWhatIsNoSiteFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const QString path = Path(QStringLiteral("refused.velsite"));
        QFile file(path);
        // All rows use the same file name, so Truncate is needed: without it the end of a longer
        // earlier row could remain behind a shorter one.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        // Closing writes out what QFile still buffers. LoadSite opens the path on its own and
        // would otherwise see an incomplete file.
        file.close();
        const SiteFileRead read = LoadSite(path);
        QCOMPARE(read.error, error);
        // A refused file gives no units, not even those before the error. The row whose second
        // unit has a bad MAC has a good first unit, which must not come back.
        QVERIFY(read.snapshot.units.empty());
    }

    // The table's good unit opens, so each refusal above is the one change's doing.
    void opensTheGoodUnitOfTheRefusals()
    {
        // Parses the bytes directly, without a file, since only the content matters here.
        const SiteFileRead read = ParseSite(FileOfUnit(kGoodUnit));
        QCOMPARE(read.error, QString());
        QCOMPARE(read.snapshot.units.size(), std::size_t{1});
        const SnapshotUnit& unit = read.snapshot.units[0];
        QCOMPARE(unit.name, QStringLiteral("Зал 1"));
        QCOMPARE(unit.fields, (std::map<QString, QString>{
                                  {QStringLiteral("VolumeEdit"), QStringLiteral("75")}}));
        // The text says 06:30:15.250Z and kReadAt is 09:30:15.250 at three hours ahead, which is
        // the same moment.
        QCOMPARE(unit.lastRead, kReadAt);
    }

    void refusesEveryCutOfAFile()
    {
        const QByteArray bytes = SiteFileBytes(TakeSnapshot(Site(), kReadAt));
        QVERIFY(ParseSite(bytes).error.isEmpty());
        // The last brace closes the file; only the whitespace after it may go.
        const qsizetype whole = bytes.lastIndexOf('}') + 1;
        // Runs over each shorter length from 0 up to the one that lacks just the closing brace. A
        // file whose writing stopped at any byte must be refused whole and not opened with the
        // units that made it in.
        for (qsizetype size = 0; size < whole; ++size) {
            const SiteFileRead read = ParseSite(bytes.left(size));
            // The message gives the length at which the cut was accepted, which is what one needs
            // to repeat the failure.
            QVERIFY2(!read.error.isEmpty(), qPrintable(QString::number(size)));
            QVERIFY(read.snapshot.units.empty());
        }
    }

    void findsUnitsThatCameWentOrMoved_data()
    {
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QStringList>("now");
        QTest::addColumn<QStringList>("changes");
        const std::string a = "00:1A:2B:00:00:01";
        const std::string b = "00:1A:2B:00:00:02";
        const std::string refused = "Ошибка авторизации";

        QTest::newRow("same units at the same addresses")
            << Texts({a + " 10.0.0.5", b + " 10.0.0.6"})
            << Texts({a + " 10.0.0.5", b + " 10.0.0.6"}) << QStringList{};
        QTest::newRow("a new unit")
            << Texts({a + " 10.0.0.5"}) << Texts({a + " 10.0.0.5", b + " 10.0.0.6"})
            << Texts({"new " + b + " ->10.0.0.6 OK"});
        // A unit that refuses the password is still reported as new, although TakeSnapshot would
        // leave the same row out of a file.
        QTest::newRow("a new unit that refuses the password")
            << QStringList{} << Texts({"- 10.0.0.6 refused"})
            << Texts({"new - ->10.0.0.6 " + refused});
        QTest::newRow("nothing answers at its address")
            << Texts({a + " 10.0.0.5"}) << Texts({"- 10.0.0.5 nothing"})
            << Texts({"missing " + a + " 10.0.0.5>-"});
        // An address left out of the later read counts the same as a named one where nothing
        // answered: its unit is missing.
        QTest::newRow("its address not read")
            << Texts({a + " 10.0.0.5"}) << QStringList{} << Texts({"missing " + a + " 10.0.0.5>-"});
        // Unit a is followed by its MAC to the new address. Unit b keeps its address and gives no
        // entry, though it now comes first in the list.
        QTest::newRow("moved") << Texts({a + " 10.0.0.5", b + " 10.0.0.6"})
                               << Texts({b + " 10.0.0.6", a + " 10.0.0.7"})
                               << Texts({"kept " + a + " 10.0.0.5>10.0.0.7"});
        // Both addresses are still in use, so matching by address would report no move. The MACs
        // are matched instead, and the entries follow the order of the units now, not the saved
        // order.
        QTest::newRow("swapped addresses")
            << Texts({a + " 10.0.0.5", b + " 10.0.0.6"})
            << Texts({b + " 10.0.0.5", a + " 10.0.0.6"})
            << Texts({"kept " + b + " 10.0.0.6>10.0.0.5", "kept " + a + " 10.0.0.5>10.0.0.6"});
        // When both sides know the MAC and the two differ, an equal address does not make them one
        // unit. The old unit is listed as missing and the other one as new.
        QTest::newRow("another unit at its address")
            << Texts({a + " 10.0.0.5"}) << Texts({b + " 10.0.0.5"})
            << Texts({"missing " + a + " 10.0.0.5>-", "new " + b + " ->10.0.0.5 OK"});
        // A cloned MAC: the unit still at its address is that one, not a moved one.
        QTest::newRow("two units with one MAC, one gone")
            << Texts({a + " 10.0.0.5", a + " 10.0.0.7"}) << Texts({a + " 10.0.0.7"})
            << Texts({"missing " + a + " 10.0.0.5>-"});
        QTest::newRow("its MAC in small letters")
            << Texts({"00:1a:2b:00:00:01 10.0.0.5"}) << Texts({a + " 10.0.0.5"}) << QStringList{};
        // Answering but not read: the installer is told so, not that the unit is gone.
        QTest::newRow("password refused now")
            << Texts({a + " 10.0.0.5"}) << Texts({"- 10.0.0.5 refused"})
            << Texts({"unread " + a + " 10.0.0.5>10.0.0.5 " + refused});
        QTest::newRow("the search finds it elsewhere, the read is refused")
            << Texts({a + " 10.0.0.5"}) << Texts({a + " 10.0.0.8 refused"})
            << Texts({"unread " + a + " 10.0.0.5>10.0.0.8 " + refused});
        // Nothing answered the read here either, but the search gave the unit's MAC at that
        // address. That makes it unread, where the row without a search answer makes it missing.
        QTest::newRow("the search finds it, HTTP does not answer")
            << Texts({a + " 10.0.0.5"}) << Texts({a + " 10.0.0.5 nothing"})
            << Texts({"unread " + a + " 10.0.0.5>10.0.0.5 Нет ответа от ВЕЛ IP"});
        // A read that was stopped says nothing about whether the unit is there, so the unit must
        // not be called missing.
        QTest::newRow("read cut short") << Texts({a + " 10.0.0.5"}) << Texts({"- 10.0.0.5 cut"})
                                        << Texts({"unread " + a + " 10.0.0.5>10.0.0.5 Прервано"});
        QTest::newRow("nothing at a swept address")
            << QStringList{} << Texts({"- 10.0.0.9 swept"}) << QStringList{};
        // Known by address only: found at it, whatever the search says now.
        QTest::newRow("without the search both times")
            << Texts({"- 10.0.0.5"}) << Texts({"- 10.0.0.5"}) << QStringList{};
        // Only one side has the search's kind, version and name: "VEL500" now against "Зал 1" from
        // the settings then. They are not compared in that case, or each unit would seem changed
        // merely because the search was run. The next row is the reverse.
        QTest::newRow("the search only now")
            << Texts({"- 10.0.0.5"}) << Texts({a + " 10.0.0.5"}) << QStringList{};
        QTest::newRow("the search only then")
            << Texts({a + " 10.0.0.5"}) << Texts({"- 10.0.0.5"}) << QStringList{};
        // With no MAC on either side there is nothing to follow a unit by, so a move looks like
        // one unit gone and another come.
        QTest::newRow("without the search, at another address")
            << Texts({"- 10.0.0.5"}) << Texts({"- 10.0.0.6"})
            << Texts({"missing - 10.0.0.5>-", "new - ->10.0.0.6 OK"});
    }

    void findsUnitsThatCameWentOrMoved()
    {
        QFETCH(QStringList, saved);
        QFETCH(QStringList, now);
        QFETCH(QStringList, changes);
        // The saved side goes through TakeSnapshot, so only its read rows count as saved units.
        // The present side is passed as rows, because refused and silent addresses matter there.
        const SiteChanges found =
            CompareSite(TakeSnapshot(DescribedRows(saved), kReadAt), DescribedRows(now));
        QStringList described;
        for (const UnitChange& change : found.units) {
            described.append(Describe(change));
            // The rows are all built from the same fixture, so a field listed here would mean that
            // a move or a search answer was mistaken for a change of settings.
            QCOMPARE(ChangeList(change.fields), Changes{});
        }
        QCOMPARE(described, changes);
    }

    void listsChangedFields_data()
    {
        QTest::addColumn<bool>("searched");
        QTest::addColumn<QString>("address");
        QTest::addColumn<Answer>("answer"); // the search's answer now; empty: as before
        QTest::addColumn<Settings>("values");
        QTest::addColumn<Changes>("changes");
        const QString here = QStringLiteral("10.0.0.5");

        // S462 feeds both the location and SNMPLocEdit, so one changed setting gives two entries.
        // S98 changes only DHCPNameEdit here: the unit was searched, so its name is the search's
        // "VEL500" both times.
        QTest::newRow("settings") << true << here << Answer{}
                                  << Settings{{"S98", "Зал 2"}, {"S462", "hall-b"}, {"B244", "40"}}
                                  << Changes{Texts({"location", "hall", "hall-b"}),
                                             Texts({"DHCPNameEdit", "Зал 1", "Зал 2"}),
                                             Texts({"SNMPLocEdit", "hall", "hall-b"}),
                                             Texts({"VolumeEdit", "75", "40"})};
        // The move is not among the changed fields. It shows in the two addresses of the change
        // and in Moved().
        QTest::newRow("moved and changed")
            << true << QStringLiteral("10.0.0.7") << Answer{} << Settings{{"B244", "40"}}
            << Changes{Texts({"VolumeEdit", "75", "40"})};
        // The name as the unit sends it, in Windows-1251: "Пост 3".
        QTest::newRow("the search's answer")
            << true << here << Answer{"01.7B", "\xCF\xEE\xF1\xF2 3", "ВЕЛ-500 ТН/Ф"} << Settings{}
            << Changes{Texts({"kind", "ВЕЛ-500 ТН", "ВЕЛ-500 ТН/Ф"}),
                       Texts({"version", "01.6A", "01.7B"}), Texts({"name", "VEL500", "Пост 3"})};
        // Without the search the unit's DHCP name is its name.
        QTest::newRow("renamed, without the search")
            << false << here << Answer{} << Settings{{"S98", "Зал 2"}}
            << Changes{Texts({"name", "Зал 1", "Зал 2"}),
                       Texts({"DHCPNameEdit", "Зал 1", "Зал 2"})};
        QTest::newRow("a terminal unit made central")
            << false << here << Answer{} << kCentral
            << Changes{Texts({"kind", "ВЕЛ ТН", "ВЕЛ ГЛ"}),
                       Texts({"name", "Зал 1", ""}),
                       Texts({"location", "hall", ""}),
                       Texts({"NewIPAddressEdit", "192.168.0.50", ""}),
                       Texts({"NewMaskEdit", "255.255.255.0", ""}),
                       Texts({"NewGWEdit", "192.168.0.1", ""}),
                       Texts({"DHCPNameEdit", "Зал 1", ""}),
                       Texts({"SNMPLocEdit", "hall", ""}),
                       Texts({"VolumeEdit", "75", ""}),
                       Texts({"StreamTypeEdit", "1", ""}),
                       Texts({"StreamIPAddrEdit", "239.1.2.3", ""}),
                       Texts({"IsIpAddressStatic", "1", ""}),
                       Texts({"NewIPAddressGLEdit", "", "192.168.0.50"}),
                       Texts({"NewMaskGLEdit", "", "255.255.255.0"}),
                       Texts({"NewGWGLEdit", "", "192.168.0.1"}),
                       Texts({"StreamConnTypeGLEdit", "", "2"}),
                       Texts({"StreamIPAddrGLEdit", "", "239.0.0.5"}),
                       Texts({"StreamBitrateGLEdit", "", "2"})};
    }

    void listsChangedFields()
    {
        QFETCH(bool, searched);
        QFETCH(QString, address);
        QFETCH(Answer, answer);
        QFETCH(Settings, values);
        QFETCH(Changes, changes);
        const QString before = QStringLiteral("10.0.0.5");
        const std::string mac = "00:1A:2B:00:00:01";
        site::InventoryRow saved = ReadRow(before);
        site::InventoryRow now = ReadRow(address, values);
        // Both rows get the search or neither does, because kind, version and name are compared
        // only when they come from the same source. An answer that is not empty must have all
        // three parts.
        if (searched) {
            saved = Searched(saved, mac);
            now = answer.empty() ? Searched(now, mac)
                                 : Searched(now, mac, answer[0], answer[1], answer[2]);
        }
        const SiteChanges found = CompareSite(TakeSnapshot({saved}, kReadAt), {now});
        QCOMPARE(found.units.size(), std::size_t{1});
        const UnitChange& change = found.units[0];
        QCOMPARE(change.status, UnitStatus::Kept);
        QCOMPARE(change.savedAddress, before);
        QCOMPARE(change.address, address);
        // Moved() must agree with the two addresses, both for the row that moves and for those
        // that stay.
        QCOMPARE(change.Moved(), address != before);
        QCOMPARE(ChangeList(change.fields), changes);
    }

    // A field the file lacks came with a later program, and one it has that this program does
    // not know went with an earlier one: neither is the unit's change.
    void comparesOnlyFieldsBothKnow()
    {
        const QString path = Path(QStringLiteral("fields.velsite"));
        const site::InventoryRow saved = ReadRow(QStringLiteral("10.0.0.5"));
        SiteSnapshot snapshot = TakeSnapshot({saved}, kReadAt);
        // The snapshot is altered to look like the file of another program: one field that this
        // program knows is taken out and one that it does not know is put in.
        snapshot.units[0].fields.erase(QStringLiteral("VolumeEdit"));
        snapshot.units[0].fields[QStringLiteral("RetiredEdit")] = QStringLiteral("x");
        // Going through a file also shows that loading accepts both differences and does not call
        // the file damaged.
        QCOMPARE(SaveSite(snapshot, path), QString());
        const SiteFileRead read = LoadSite(path);
        QCOMPARE(read.error, QString());

        // The volume is now 40 where the fixture has 75, but the file holds no volume to compare
        // it with. The unit therefore gives no entry at all, not one with an empty "before".
        const SiteChanges unchanged =
            CompareSite(read.snapshot, {ReadRow(QStringLiteral("10.0.0.5"), {{"B244", "40"}})});
        QVERIFY(unchanged.units.empty());
        // A field that both sides know is still compared, so the empty result above does not come
        // from skipping the whole unit. RetiredEdit stays out of this list too.
        const SiteChanges changed =
            CompareSite(read.snapshot, {ReadRow(QStringLiteral("10.0.0.5"), {{"S462", "b"}})});
        QCOMPARE(changed.units.size(), std::size_t{1});
        QCOMPARE(ChangeList(changed.units[0].fields),
                 (Changes{Texts({"location", "hall", "b"}), Texts({"SNMPLocEdit", "hall", "b"})}));
    }
};

} // namespace vel::gui

// The tests need an application object but no display, so they can run where there is no screen.
// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(vel::gui::SiteSnapshotTests)

#include "site_snapshot_tests.moc"
