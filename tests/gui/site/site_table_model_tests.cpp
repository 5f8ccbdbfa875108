// The site table's rows: in address order as reads arrive, updated in place, showing what the
// search and the fill give, and marking addresses that several units answer for. Every case
// runs under QAbstractItemModelTester.
#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/device_result.h"
#include "gui/site/site_table_model.h"
#include "site/inventory.h"
#include "site/targets.h"
#include "support/fixtures.h"

namespace vel::gui {
namespace {

using Cells = QMap<QString, QString>; // by header
using Settings = std::map<std::string, std::string>;

// The data rows carry this as an int, and the test casts it back before it calls ReadRow.
enum class Kind { Terminal, Central, Unknown };

// A row with an outcome and no settings, as after a read that failed. The named flag decides
// whether a silent address is listed, so it is a parameter here; most cases leave it true.
site::InventoryRow Row(const QString& address, core::DeviceResult result, bool named = true)
{
    site::InventoryRow row;
    row.address = site::AddressNumber(address.toStdString()).value();
    row.named = named;
    row.result = result;
    row.message = std::string(core::DeviceResultMessage(result));
    return row;
}

// A read-out as the read of a unit of that kind gives it: the terminal fixture's list with the
// kind's marker (a central unit sending to 239.0.0.5) and the given values over it.
site::InventoryRow ReadRow(const QString& address, Kind kind, const Settings& values = {})
{
    // Each call parses the fixture again, so the changes made below stay within this one row.
    site::InventoryRow row = Row(address, core::DeviceResult::Ok);
    row.settings = core::SettingsList(test::FixtureLines("read_out_terminal.list"));
    // A terminal row needs no change, because the fixture is a terminal's. For a central one, the
    // table shows S944 as StreamIPAddrGLEdit, while both other stream fields read 2 and not the 6
    // or 16 set here.
    if (kind == Kind::Central) {
        row.settings.SetValue("VELTYPE", "VELGL");
        row.settings.SetValue("B527", "6");
        row.settings.SetValue("S944", "239.0.0.5");
        row.settings.SetValue("B505", "16");
    } else if (kind == Kind::Unknown) {
        row.settings.SetValue("VELTYPE", "VELUNK");
    }
    // These go in last, so a caller's value wins over both the fixture's and the one set for the
    // kind.
    for (const auto& [name, value] : values)
        row.settings.SetValue(name, value);
    return row;
}

// One answer of the search. Only the address and the MAC vary, as these are what decide whether
// several units share an address.
core::TCEVELDevice Unit(const std::string& address, const std::string& mac)
{
    return {.MACAddress = mac,
            .IPAddress = address,
            .TypeName = "ВЕЛ-500 ТН",
            .Version = "01.6A",
            .DeviceName = "VEL500"};
}

} // namespace

// Each case, and each data row of a case, gets its own model from init(), so rows and search marks
// never carry over. The helpers find columns by their header text, which leaves headers() as the
// one case that fixes the column order.
class SiteTableModelTests : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SiteTableModel> m_model;

    // Returns -1 when no column has that header. Callers that expect an empty cell must rule this
    // out first, since a cell that does not exist could look empty as well.
    [[nodiscard]] int Column(const QString& header) const
    {
        for (int column = 0; column < m_model->columnCount(); ++column) {
            if (m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() == header)
                return column;
        }
        return -1;
    }
    [[nodiscard]] QVariant Data(int row, const QString& header, int role = Qt::DisplayRole) const
    {
        return m_model->index(row, Column(header)).data(role);
    }
    [[nodiscard]] QStringList Addresses() const
    {
        QStringList addresses;
        for (int row = 0; row < m_model->rowCount(); ++row)
            addresses.append(Data(row, QStringLiteral("IP-адрес")).toString());
        return addresses;
    }

private Q_SLOTS:
    void init()
    {
        m_model = std::make_unique<SiteTableModel>();
        // The tester watches the model's signals and checks its indexes and row counts as they
        // change. In Fatal mode the first breach ends the whole program. The model is its parent
        // and deletes it, so nothing here needs to keep the pointer.
        new QAbstractItemModelTester(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal, m_model.get());
    }
    // Destroys the model after each data row, and the tester with it, even when the row failed.
    void cleanup() { m_model.reset(); }

    void headers()
    {
        QStringList headers;
        for (int column = 0; column < m_model->columnCount(); ++column)
            headers.append(m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        // The seven columns of the table's own come first, and their order is fixed here. The
        // remaining columns are compared with the inventory's header below.
        const QStringList first = {QStringLiteral("IP-адрес"), QStringLiteral("MAC-адрес"),
                                   QStringLiteral("Тип"),      QStringLiteral("Версия"),
                                   QStringLiteral("Имя"),      QStringLiteral("Место"),
                                   QStringLiteral("Результат")};
        QCOMPARE(headers.mid(0, first.size()), first);
        // Then the window's fields, as inventory's table has them between its message and the
        // unit's list.
        QStringList fields;
        // The flag is raised at the end of the loop body, after the append, so "message" itself is
        // not taken. The names after it are collected until VELTYPE, where the unit's own list
        // begins.
        bool inFields = false;
        for (const std::string& name : site::InventoryHeader()) {
            if (name == "VELTYPE")
                break;
            if (inFields)
                fields.append(QString::fromStdString(name));
            inFields = inFields || name == "message";
        }
        // Fixes the count apart from the names. If the inventory's header lost its "message"
        // column, the list would stay empty, and this line would say so before the comparison
        // below.
        QCOMPARE(fields.size(), 16);
        QCOMPARE(headers.mid(first.size()), fields);
    }

    void keepsRowsInAddressOrder_data()
    {
        QTest::addColumn<QStringList>("arrivals");
        QTest::addColumn<QStringList>("expected");
        const QStringList ascending = {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2"),
                                       QStringLiteral("10.0.0.3")};
        QTest::newRow("ascending") << ascending << ascending;
        QTest::newRow("descending")
            << QStringList{QStringLiteral("10.0.0.3"), QStringLiteral("10.0.0.2"),
                           QStringLiteral("10.0.0.1")}
            << ascending;
        QTest::newRow("into the middle")
            << QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.9"),
                           QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.7")}
            << QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.5"),
                           QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.9")};
        QTest::newRow("by number, not by text")
            << QStringList{QStringLiteral("10.0.0.10"), QStringLiteral("9.0.0.200"),
                           QStringLiteral("10.0.0.9"), QStringLiteral("10.0.1.0")}
            << QStringList{QStringLiteral("9.0.0.200"), QStringLiteral("10.0.0.9"),
                           QStringLiteral("10.0.0.10"), QStringLiteral("10.0.1.0")};
    }

    void keepsRowsInAddressOrder()
    {
        QFETCH(QStringList, arrivals);
        QFETCH(QStringList, expected);
        const QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        for (const QString& address : arrivals)
            m_model->SetRow(ReadRow(address, Kind::Terminal));
        QCOMPARE(Addresses(), expected);
        // One insertion signal for each arrival shows that rows are added singly. A model that
        // reset itself to sort would end in the same order but would send no such signals, and a
        // view would lose its selection.
        QCOMPARE(inserted.size(), arrivals.size());
    }

    // "again" is the second read's result code as an int. The expected name is empty wherever the
    // second read failed, because what the first read showed must not stay beside a newer failure.
    void updatesTheRowOfAnAddressReadAgain_data()
    {
        QTest::addColumn<bool>("firstRead");
        QTest::addColumn<int>("again");
        QTest::addColumn<bool>("againNamed");
        QTest::addColumn<bool>("againInterrupted");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("name");
        const int ok = static_cast<int>(core::DeviceResult::Ok);
        const int refused = static_cast<int>(core::DeviceResult::AuthRefused);
        const int none = static_cast<int>(core::DeviceResult::NoConnection);
        QTest::newRow("read, then refused") << true << refused << true << false
                                            << QStringLiteral("Ошибка авторизации") << QString();
        // The opposite direction: a row that held only an error fills in once the unit has been
        // read.
        QTest::newRow("refused, then read")
            << false << ok << true << false << QStringLiteral("OK") << QStringLiteral("hall-a");
        // Once listed, an address keeps its row though the sweep finds nothing there now.
        QTest::newRow("read, then nothing at a swept address")
            << true << none << false << false << QStringLiteral("Нет ответа от ВЕЛ IP")
            << QString();
        // The code is the one for no answer, and the interrupted flag alone makes the text
        // "Прервано".
        QTest::newRow("read, then cut short")
            << true << none << true << true << QStringLiteral("Прервано") << QString();
    }

    void updatesTheRowOfAnAddressReadAgain()
    {
        QFETCH(bool, firstRead);
        QFETCH(int, again);
        QFETCH(bool, againNamed);
        QFETCH(bool, againInterrupted);
        QFETCH(QString, result);
        QFETCH(QString, name);
        const QString address = QStringLiteral("10.0.0.5");
        const Settings named = {{"S98", "hall-a"}};
        // Neighbours on both sides put the tested address at row 1. An update that touched the
        // wrong row, or added the address again at either end, would then be seen.
        m_model->SetRow(ReadRow(QStringLiteral("10.0.0.1"), Kind::Terminal));
        m_model->SetRow(ReadRow(QStringLiteral("10.0.0.9"), Kind::Terminal));
        m_model->SetRow(firstRead ? ReadRow(address, Kind::Terminal, named)
                                  : Row(address, core::DeviceResult::AuthRefused));
        QCOMPARE(m_model->rowCount(), 3);

        // Both spies are created after the three rows are in, so they count only what the second
        // read causes.
        const QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        const QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        const auto code = static_cast<core::DeviceResult>(again);
        site::InventoryRow row = code == core::DeviceResult::Ok
                                     ? ReadRow(address, Kind::Terminal, named)
                                     : Row(address, code, againNamed);
        // Set here as well because ReadRow always gives a named row. For a failed read this
        // repeats what Row was given.
        row.named = againNamed;
        row.interrupted = againInterrupted;
        m_model->SetRow(row);

        QCOMPARE(Addresses(),
                 (QStringList{QStringLiteral("10.0.0.1"), address, QStringLiteral("10.0.0.9")}));
        QCOMPARE(inserted.size(), 0);
        // One signal must cover the whole row, from column 0 to the last. A new read can change
        // each cell, and a view repaints only the cells it is told of.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].value<QModelIndex>(), m_model->index(1, 0));
        QCOMPARE(changed[0][1].value<QModelIndex>(), m_model->index(1, m_model->columnCount() - 1));
        QCOMPARE(Data(1, QStringLiteral("Результат")).toString(), result);
        QCOMPARE(Data(1, QStringLiteral("DHCPNameEdit")).toString(), name);
        // There is no search answer in this case, so the name column shows the same text as
        // DHCPNameEdit and empties together with it.
        QCOMPARE(Data(1, QStringLiteral("Имя")).toString(), name);
        // The row that the model hands back must be the new read too, not just the texts in the
        // cells.
        QCOMPARE(m_model->Read(1).result, code);
    }

    // A row is left out in one case only: nothing answered at an address that was merely swept. A
    // refused password or an undetermined kind is still an answer, so something is there to show.
    void listsWhereAUnitAnsweredOrTheAddressWasNamed_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("result"); // empty: no row
        QTest::newRow("named, nothing there")
            << true << static_cast<int>(core::DeviceResult::NoConnection)
            << QStringLiteral("Нет ответа от ВЕЛ IP");
        // Sweeping a range meets many unused addresses. Listing each of them would bury the units
        // that did answer.
        QTest::newRow("swept, nothing there")
            << false << static_cast<int>(core::DeviceResult::NoConnection) << QString();
        QTest::newRow("swept, password refused")
            << false << static_cast<int>(core::DeviceResult::AuthRefused)
            << QStringLiteral("Ошибка авторизации");
        QTest::newRow("swept, no status page")
            << false << static_cast<int>(core::DeviceResult::KindUnknown)
            << QStringLiteral("Не определен тип ВЕЛ");
    }

    void listsWhereAUnitAnsweredOrTheAddressWasNamed()
    {
        QFETCH(bool, named);
        QFETCH(int, code);
        QFETCH(QString, result);
        m_model->SetRow(
            Row(QStringLiteral("10.0.0.5"), static_cast<core::DeviceResult>(code), named));
        // An empty expected result stands for no row at all, so the result cell is read only when
        // there should be one.
        QCOMPARE(m_model->rowCount(), result.isEmpty() ? 0 : 1);
        if (!result.isEmpty())
            QCOMPARE(Data(0, QStringLiteral("Результат")).toString(), result);
    }

    // Each map names only the cells that matter for its row, and the test does not look at the
    // others. An empty value in a map is a real check that the cell shows nothing.
    void showsWhatTheSearchAndTheFillGive_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("searched");
        QTest::addColumn<int>("code");
        QTest::addColumn<Cells>("cells");
        const int ok = static_cast<int>(core::DeviceResult::Ok);
        // Without a search the MAC and version are empty, as the read does not give them. The kind
        // then comes from the settings, the name from the same setting as DHCPNameEdit, and the
        // location from the same one as SNMPLocEdit.
        QTest::newRow("terminal")
            << static_cast<int>(Kind::Terminal) << false << ok
            << Cells{{QStringLiteral("IP-адрес"), QStringLiteral("10.0.0.5")},
                     {QStringLiteral("MAC-адрес"), QString()},
                     {QStringLiteral("Тип"), QStringLiteral("ВЕЛ ТН")},
                     {QStringLiteral("Версия"), QString()},
                     {QStringLiteral("Имя"), QStringLiteral("Зал 1")},
                     {QStringLiteral("Место"), QStringLiteral("hall")},
                     {QStringLiteral("Результат"), QStringLiteral("OK")},
                     {QStringLiteral("NewIPAddressEdit"), QStringLiteral("192.168.0.50")},
                     {QStringLiteral("NewMaskEdit"), QStringLiteral("255.255.255.0")},
                     {QStringLiteral("NewGWEdit"), QStringLiteral("192.168.0.1")},
                     {QStringLiteral("IsIpAddressStatic"), QStringLiteral("1")},
                     {QStringLiteral("VolumeEdit"), QStringLiteral("75")},
                     {QStringLiteral("StreamTypeEdit"), QStringLiteral("1")},
                     {QStringLiteral("StreamIPAddrEdit"), QStringLiteral("239.1.2.3")},
                     {QStringLiteral("DHCPNameEdit"), QStringLiteral("Зал 1")},
                     {QStringLiteral("SNMPLocEdit"), QStringLiteral("hall")},
                     {QStringLiteral("NewIPAddressGLEdit"), QString()},
                     {QStringLiteral("StreamBitrateGLEdit"), QString()}};
        // The settings still hold the terminal fixture's name and location, but those columns are
        // empty: they follow fields that a central unit does not have. The network values are the
        // same as a terminal's and move to the GL fields.
        QTest::newRow("central")
            << static_cast<int>(Kind::Central) << false << ok
            << Cells{{QStringLiteral("Тип"), QStringLiteral("ВЕЛ ГЛ")},
                     {QStringLiteral("Имя"), QString()},
                     {QStringLiteral("Место"), QString()},
                     {QStringLiteral("Результат"), QStringLiteral("OK")},
                     {QStringLiteral("NewIPAddressGLEdit"), QStringLiteral("192.168.0.50")},
                     {QStringLiteral("NewGWGLEdit"), QStringLiteral("192.168.0.1")},
                     {QStringLiteral("StreamConnTypeGLEdit"), QStringLiteral("2")},
                     {QStringLiteral("StreamIPAddrGLEdit"), QStringLiteral("239.0.0.5")},
                     {QStringLiteral("StreamBitrateGLEdit"), QStringLiteral("2")},
                     {QStringLiteral("NewIPAddressEdit"), QString()},
                     {QStringLiteral("DHCPNameEdit"), QString()}};
        // A unit of unknown kind: only the central box's address fields are its.
        QTest::newRow("unknown kind")
            << static_cast<int>(Kind::Unknown) << false << ok
            << Cells{{QStringLiteral("Тип"), QStringLiteral("Не определен")},
                     {QStringLiteral("Результат"), QStringLiteral("OK")},
                     {QStringLiteral("NewIPAddressGLEdit"), QStringLiteral("192.168.0.50")},
                     {QStringLiteral("StreamIPAddrGLEdit"), QString()},
                     {QStringLiteral("VolumeEdit"), QString()}};
        // The search's type and name take the place of those from the settings, while DHCPNameEdit
        // goes on showing what the unit itself holds. "Пост 3" and "Зал 1" can thus stand in one
        // row.
        QTest::newRow("searched terminal")
            << static_cast<int>(Kind::Terminal) << true << ok
            << Cells{{QStringLiteral("MAC-адрес"), QStringLiteral("00:1A:2B:00:00:07")},
                     {QStringLiteral("Тип"), QStringLiteral("ВЕЛ-500 ТН/Ф")},
                     {QStringLiteral("Версия"), QStringLiteral("01.6A")},
                     {QStringLiteral("Имя"), QStringLiteral("Пост 3")},
                     {QStringLiteral("DHCPNameEdit"), QStringLiteral("Зал 1")}};
        // What the search gave stays visible when the read fails, so the unit can still be
        // recognised. Location and the window's fields come from the read and are empty.
        QTest::newRow("searched, password refused")
            << static_cast<int>(Kind::Terminal) << true
            << static_cast<int>(core::DeviceResult::AuthRefused)
            << Cells{{QStringLiteral("MAC-адрес"), QStringLiteral("00:1A:2B:00:00:07")},
                     {QStringLiteral("Тип"), QStringLiteral("ВЕЛ-500 ТН/Ф")},
                     {QStringLiteral("Имя"), QStringLiteral("Пост 3")},
                     {QStringLiteral("Место"), QString()},
                     {QStringLiteral("Результат"), QStringLiteral("Ошибка авторизации")},
                     {QStringLiteral("NewIPAddressEdit"), QString()},
                     {QStringLiteral("VolumeEdit"), QString()}};
    }

    void showsWhatTheSearchAndTheFillGive()
    {
        QFETCH(int, kind);
        QFETCH(bool, searched);
        QFETCH(int, code);
        QFETCH(Cells, cells);
        const auto result = static_cast<core::DeviceResult>(code);
        // A failed read has no settings, so the kind of the data row is used only when the result
        // is Ok.
        site::InventoryRow row = result == core::DeviceResult::Ok
                                     ? ReadRow(QStringLiteral("10.0.0.5"), static_cast<Kind>(kind))
                                     : Row(QStringLiteral("10.0.0.5"), result);
        if (searched) {
            // The name as the unit sends it, in Windows-1251: "Пост 3".
            row.identity = core::TCEVELDevice{.MACAddress = "00:1A:2B:00:00:07",
                                              .IPAddress = "10.0.0.5",
                                              .TypeName = "ВЕЛ-500 ТН/Ф",
                                              .Version = "01.6A",
                                              .DeviceName = "\xCF\xEE\xF1\xF2 3"};
        }
        m_model->SetRow(row);
        QCOMPARE(m_model->rowCount(), 1);
        for (auto cell = cells.cbegin(); cell != cells.cend(); ++cell) {
            // Checked before the value, because many of the expected values are empty. A misspelt
            // header could otherwise pass as an empty cell.
            QVERIFY2(Column(cell.key()) >= 0, qPrintable(cell.key()));
            QCOMPARE(Data(0, cell.key()).toString(), cell.value());
        }
    }

    // Values as the unit holds them: Windows-1251 bytes, and text a spreadsheet would run.
    void showsTheUnitsBytesAsText()
    {
        // S462 is decoded for both columns that show it. "=1+1" must appear exactly as held,
        // without a quote mark or other escape before it: a cell of this table is only displayed,
        // never calculated.
        m_model->SetRow(ReadRow(QStringLiteral("10.0.0.5"), Kind::Terminal,
                                {{"S462", "\xDD\xF2\xE0\xE6 2"}, {"S98", "=1+1"}}));
        QCOMPARE(Data(0, QStringLiteral("Место")).toString(), QStringLiteral("Этаж 2"));
        QCOMPARE(Data(0, QStringLiteral("SNMPLocEdit")).toString(), QStringLiteral("Этаж 2"));
        QCOMPARE(Data(0, QStringLiteral("Имя")).toString(), QStringLiteral("=1+1"));
        QCOMPARE(Data(0, QStringLiteral("DHCPNameEdit")).toString(), QStringLiteral("=1+1"));
    }

    void marksAnAddressSeveralMacsAnswer()
    {
        const QColor red(192, 0, 0);
        m_model->SetRow(Row(QStringLiteral("10.0.0.5"), core::DeviceResult::AuthRefused));
        m_model->SetRow(Row(QStringLiteral("10.0.0.6"), core::DeviceResult::AuthRefused));
        const QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        m_model->SetSearchUnits(
            {Unit("10.0.0.5", "00:1A:2B:00:00:01"), Unit("10.0.0.6", "00:1A:2B:00:00:02"),
             Unit("10.0.0.5", "00:1A:2B:00:00:03"), Unit("10.0.0.8", "00:1A:2B:00:00:04"),
             Unit("10.0.0.8", "00:1A:2B:00:00:05")});
        QCOMPARE(changed.size(), 1);
        // The third argument of dataChanged is the list of roles. The text colour must be in it,
        // or a view that goes by the list would not repaint the mark.
        QVERIFY(changed[0][2].value<QList<int>>().contains(Qt::ForegroundRole));
        // A row that arrives after the search is marked as it is inserted.
        m_model->SetRow(Row(QStringLiteral("10.0.0.8"), core::DeviceResult::AuthRefused));

        // The tip names the MACs in the order in which the search gave them, with the address in
        // front.
        const QString tip5 = QStringLiteral(
            "IP-адрес 10.0.0.5 у нескольких блоков: 00:1A:2B:00:00:01, 00:1A:2B:00:00:03");
        const QString tip8 = QStringLiteral(
            "IP-адрес 10.0.0.8 у нескольких блоков: 00:1A:2B:00:00:04, 00:1A:2B:00:00:05");
        // One entry for each row in address order; nullopt means that the row must have neither
        // colour nor tip.
        const std::vector<std::optional<QString>> tips = {tip5, std::nullopt, tip8};
        QCOMPARE(Addresses(), (QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.6"),
                                           QStringLiteral("10.0.0.8")}));
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const std::optional<QString>& tip = tips[static_cast<std::size_t>(row)];
            // The mark covers the whole row, so each column is checked for both roles, in unmarked
            // rows as well.
            for (int column = 0; column < m_model->columnCount(); ++column) {
                const QModelIndex cell = m_model->index(row, column);
                QCOMPARE(cell.data(Qt::ForegroundRole).isValid(), tip.has_value());
                QCOMPARE(cell.data(Qt::ToolTipRole).isValid(), tip.has_value());
                if (tip) {
                    QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>(), red);
                    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), *tip);
                }
            }
        }

        // A later search where each address has one unit takes the marks away.
        m_model->SetSearchUnits({Unit("10.0.0.5", "00:1A:2B:00:00:01")});
        for (int row = 0; row < m_model->rowCount(); ++row)
            QVERIFY(!m_model->index(row, 0).data(Qt::ForegroundRole).isValid());
    }
};

} // namespace vel::gui

// QColor is a plain value that works without a GUI application, so checking the mark's colour
// needs no display.
QTEST_GUILESS_MAIN(vel::gui::SiteTableModelTests)

#include "site_table_model_tests.moc"
