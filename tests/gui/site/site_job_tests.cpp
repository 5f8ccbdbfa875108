// SiteJob against simulated units on loopback addresses 127.0.96.x: each kind and fault as the
// table shows it, rows in address order, and a cancel or a destroyed job that ends the reads
// under way at once, loses no row and leaves no request behind.
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui/site/site_job.h"
#include "gui/site/site_table_model.h"
#include "site/job_defaults.h"
#include "site/targets.h"
#include "support/loopback_http_server.h"
#include "support/simulated_unit.h"

namespace vel::gui {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kPassword = "secret12";
// Far beyond a read of every unit here (a silent unit holds its read two seconds).
constexpr int kJobBoundMs = 20000;
// Longer than a slow unit's late answer (a second): a read that was not cut would ask again.
constexpr int kQuietMs = 1500;
// A cut read ends at once; this bound leaves room for a loaded machine and still lies below
// what the slow units' reads would take uncut.
constexpr auto kCutBound = 1500ms;

// The units the kinds table reads.
const QString kTerminal = QStringLiteral("127.0.96.10");
const QString kCentral = QStringLiteral("127.0.96.11");
const QString kUnknownKind = QStringLiteral("127.0.96.12");
const QString kNothingListens = QStringLiteral("127.0.96.13");
const QString kAlways401 = QStringLiteral("127.0.96.14");
const QString kSilent = QStringLiteral("127.0.96.15");
const QString kRefuses = QStringLiteral("127.0.96.16");

std::string Address(const std::string& prefix, int host)
{
    return prefix + std::to_string(host);
}

site::InventoryRequest Request(const std::vector<QString>& targets)
{
    site::InventoryRequest request;
    request.password = kPassword;
    for (const QString& target : targets) {
        const std::optional<std::string> refusal =
            site::AddTarget(target.toStdString(), request.targets);
        if (refusal)
            qFatal("target %s refused: %s", qPrintable(target), refusal->c_str());
    }
    return request;
}

// Everything a job hands on, in the order it arrives, and the table it fills.
struct JobLog {
    explicit JobLog(SiteJob& job)
    {
        QObject::connect(&job, &SiteJob::rowRead, &model, [this](const site::InventoryRow& row) {
            rows.push_back(row);
            events.append(QStringLiteral("row ") +
                          QString::fromStdString(site::AddressText(row.address)));
            model.SetRow(row);
        });
        QObject::connect(&job, &SiteJob::progress, &model, [this](qsizetype done, qsizetype total) {
            lastProgress = {done, total};
            events.append(QStringLiteral("progress %1/%2").arg(done).arg(total));
        });
        QObject::connect(&job, &SiteJob::finished, &model, [this](bool wasStopped) {
            finishedAt = Clock::now();
            stopped = wasStopped;
            events.append(QStringLiteral("finished"));
        });
    }

    [[nodiscard]] QStringList Addresses() const
    {
        QStringList addresses;
        for (const site::InventoryRow& row : rows)
            addresses.append(QString::fromStdString(site::AddressText(row.address)));
        return addresses;
    }
    [[nodiscard]] QString Cell(int row, const QString& header) const
    {
        for (int column = 0; column < model.columnCount(); ++column) {
            if (model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() == header)
                return model.index(row, column).data().toString();
        }
        return QStringLiteral("no column ") + header;
    }

    SiteTableModel model;
    std::vector<site::InventoryRow> rows;
    QStringList events;
    std::pair<qsizetype, qsizetype> lastProgress{-1, -1};
    std::optional<Clock::time_point> finishedAt;
    bool stopped = false;
};

// A slow unit that keeps a log of every request: velsim's own log has the posts only, and an
// inventory never posts.
class RecordingUnit {
public:
    explicit RecordingUnit(const std::string& address)
        : m_server(address, 65480,
                   test::UnitPages("Basic " + QByteArray(":" + QByteArray::fromStdString(kPassword))
                                                  .toBase64()
                                                  .toStdString(),
                                   {{"/uiadvanced.html", "<html></html>"}, {"/status", "ID 6"}},
                                   [](const std::string&) { std::this_thread::sleep_for(1s); }))
    {
    }
    [[nodiscard]] bool Bound() const { return m_server.Bound(); }
    [[nodiscard]] std::size_t Requests() const { return m_server.Requests().size(); }

private:
    test::LoopbackHttpServer m_server;
};

// velsim units that answer every request a second late, on PREFIX.first ... PREFIX.last, and
// one well-behaved unit on PREFIX.fast when fast is not 0.
std::unique_ptr<test::SimulatedUnit> StartSlowUnits(const std::string& prefix, int first, int last,
                                                    int fast = 0)
{
    std::vector<std::string> args;
    for (int host = first; host <= last; ++host)
        args.insert(args.end(), {"--address", Address(prefix, host), "--fault",
                                 Address(prefix, host) + "=slow"});
    return std::make_unique<test::SimulatedUnit>(
        test::SimulatedUnit::Options{.address = fast != 0 ? Address(prefix, fast) : std::string(),
                                     .password = kPassword,
                                     .args = args,
                                     .timeout = "60"});
}

} // namespace

class SiteJobTests : public QObject {
    Q_OBJECT

private:
    std::vector<std::unique_ptr<test::SimulatedUnit>> m_units;

private Q_SLOTS:
    void initTestCase()
    {
        const std::vector<test::SimulatedUnit::Options> units = {
            {.address = kTerminal.toStdString(),
             .kind = "terminal",
             .password = kPassword,
             .settings = {"S98=term-10"},
             .args = {"--address", kAlways401.toStdString(), "--fault",
                      kAlways401.toStdString() + "=always401", "--address", kSilent.toStdString(),
                      "--fault", kSilent.toStdString() + "=silent", "--address",
                      kRefuses.toStdString(), "--fault", kRefuses.toStdString() + "=refuse"},
             .timeout = "120"},
            {.address = kCentral.toStdString(),
             .kind = "central",
             .password = kPassword,
             .timeout = "120"},
            {.address = kUnknownKind.toStdString(),
             .kind = "unknown",
             .password = kPassword,
             .timeout = "120"},
        };
        for (const test::SimulatedUnit::Options& options : units) {
            m_units.push_back(std::make_unique<test::SimulatedUnit>(options));
            QVERIFY2(m_units.back()->Ready(), m_units.back()->Output().c_str());
        }
    }
    void cleanupTestCase() { m_units.clear(); }

    void readsEachKindAndFault_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        const QString noAnswer = QStringLiteral("Нет ответа от ВЕЛ IP");
        QTest::newRow("terminal") << kTerminal << QStringLiteral("ВЕЛ ТН")
                                  << QStringLiteral("term-10") << QStringLiteral("OK");
        QTest::newRow("central") << kCentral << QStringLiteral("ВЕЛ ГЛ") << QString()
                                 << QStringLiteral("OK");
        QTest::newRow("unknown kind")
            << kUnknownKind << QStringLiteral("Не определен") << QString() << QStringLiteral("OK");
        QTest::newRow("nothing listens") << kNothingListens << QString() << QString() << noAnswer;
        QTest::newRow("password refused")
            << kAlways401 << QString() << QString() << QStringLiteral("Ошибка авторизации");
        QTest::newRow("connection refused") << kRefuses << QString() << QString() << noAnswer;
        // It takes the connection and never answers: the read gives up when it stalls.
        QTest::newRow("silent unit")
            << kSilent << QString() << QString() << QStringLiteral("Неизвестная ошибка");
    }

    void readsEachKindAndFault()
    {
        QFETCH(QString, address);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, result);
        SiteJob job;
        JobLog log(job);
        QVERIFY(job.Start(Request({address})));
        QVERIFY(job.Running());
        QTRY_VERIFY_WITH_TIMEOUT(log.finishedAt.has_value(), kJobBoundMs);
        QVERIFY(!job.Running());
        QCOMPARE(log.events,
                 (QStringList{QStringLiteral("row ") + address, QStringLiteral("progress 1/1"),
                              QStringLiteral("finished")}));
        QVERIFY(!log.stopped);
        QCOMPARE(log.model.rowCount(), 1);
        QCOMPARE(log.Cell(0, QStringLiteral("IP-адрес")), address);
        QCOMPARE(log.Cell(0, QStringLiteral("Тип")), kind);
        QCOMPARE(log.Cell(0, QStringLiteral("Имя")), name);
        QCOMPARE(log.Cell(0, QStringLiteral("Результат")), result);
    }

    void handsOnEveryRowInAddressOrder()
    {
        SiteJob job;
        JobLog log(job);
        // A swept range over every unit above, and a named address where nothing listens.
        QVERIFY(job.Start(
            Request({QStringLiteral("127.0.96.30"), kTerminal + QLatin1Char('-') + kRefuses})));
        // One read at a time would be refused.
        QVERIFY(!job.Start(Request({kTerminal})));
        QTRY_VERIFY_WITH_TIMEOUT(log.finishedAt.has_value(), kJobBoundMs);
        QCOMPARE(log.Addresses(),
                 (QStringList{kTerminal, kCentral, kUnknownKind, kNothingListens, kAlways401,
                              kSilent, kRefuses, QStringLiteral("127.0.96.30")}));
        // Units end in any order, rows come in address order: a step of progress counts every
        // unit done, and no row comes before its unit is done. The end comes last.
        int rows = 0;
        int done = 0;
        for (const QString& event : log.events.mid(0, log.events.size() - 1)) {
            if (event.startsWith(QStringLiteral("row "))) {
                ++rows;
                continue;
            }
            QCOMPARE(event, QStringLiteral("progress %1/8").arg(++done));
            QVERIFY(rows <= done);
        }
        QCOMPARE(rows, 8);
        QCOMPARE(done, 8);
        QCOMPARE(log.events.last(), QStringLiteral("finished"));
        // The table lists the named address and every unit that took the connection, not the
        // swept addresses where none did.
        QStringList listed;
        for (int row = 0; row < log.model.rowCount(); ++row)
            listed.append(log.Cell(row, QStringLiteral("IP-адрес")));
        QCOMPARE(listed, (QStringList{kTerminal, kCentral, kUnknownKind, kAlways401, kSilent,
                                      QStringLiteral("127.0.96.30")}));
    }

    // More slow units than the job reads at once; the second is a recording one. Cancelled
    // while they are being read, the job ends at once; it started no unit after the cancel and
    // reported every one it started, cut; no request reaches a unit after its end.
    void cancelEndsTheReadsUnderWay()
    {
        const std::string prefix = "127.0.96.";
        constexpr int kFirst = 100;
        constexpr int kLast = kFirst + 1 + site::kInventoryJobs + 6;
        const auto units = StartSlowUnits(prefix, kFirst + 2, kLast, kFirst);
        QVERIFY2(units->Ready(), units->Output().c_str());
        const RecordingUnit recording(Address(prefix, kFirst + 1));
        QVERIFY(recording.Bound());

        SiteJob job;
        JobLog log(job);
        const QString range =
            QString::fromStdString(Address(prefix, kFirst) + "-" + Address(prefix, kLast));
        QVERIFY(job.Start(Request({range})));
        // The fast unit is read and the recording one is being read: cancel.
        QTRY_VERIFY_WITH_TIMEOUT(!log.rows.empty() && recording.Requests() > 0, kJobBoundMs);
        const auto cancelledAt = Clock::now();
        job.Cancel();
        QTRY_VERIFY_WITH_TIMEOUT(log.finishedAt.has_value(), kJobBoundMs);
        QVERIFY(*log.finishedAt - cancelledAt < kCutBound);
        QVERIFY(log.stopped);
        const std::size_t requestsAtEnd = recording.Requests();
        const QStringList eventsAtEnd = log.events;

        // Nothing after the end: neither a signal nor a request.
        QTest::qWait(kQuietMs);
        QCOMPARE(log.events, eventsAtEnd);
        QCOMPARE(recording.Requests(), requestsAtEnd);

        // The first units in address order, each once, none after a gap; fewer than all.
        const std::size_t total = kLast - kFirst + 1;
        QVERIFY(log.rows.size() >= 2);
        QVERIFY(log.rows.size() < total);
        QVERIFY(log.rows.size() <= site::kInventoryJobs + 1);
        for (std::size_t i = 0; i < log.rows.size(); ++i) {
            const site::InventoryRow& row = log.rows[i];
            QCOMPARE(QString::fromStdString(site::AddressText(row.address)),
                     QString::fromStdString(Address(prefix, kFirst + static_cast<int>(i))));
            // The fast unit was read before the cancel; every other read was cut.
            QCOMPARE(row.result == core::DeviceResult::Ok, i == 0);
            QCOMPARE(row.interrupted, i != 0);
        }
        QCOMPARE(log.lastProgress,
                 (std::pair<qsizetype, qsizetype>(static_cast<qsizetype>(log.rows.size()),
                                                  static_cast<qsizetype>(total))));
        QCOMPARE(log.events.last(), QStringLiteral("finished"));
        QCOMPARE(log.model.rowCount(), static_cast<int>(log.rows.size()));
        QCOMPARE(log.Cell(1, QStringLiteral("Результат")), QStringLiteral("Прервано"));
        QVERIFY(units->Posts().empty());
    }

    // A job destroyed mid-read (its window closed) cuts the reads and waits for them: nothing
    // arrives afterwards, and no request either.
    void destroyingTheJobCutsItsReads()
    {
        const std::string prefix = "127.0.96.";
        const auto units = StartSlowUnits(prefix, 201, 209);
        QVERIFY2(units->Ready(), units->Output().c_str());
        const RecordingUnit recording(Address(prefix, 200));
        QVERIFY(recording.Bound());

        auto job = std::make_unique<SiteJob>();
        JobLog log(*job);
        QVERIFY(job->Start(
            Request({QString::fromStdString(Address(prefix, 200) + "-" + Address(prefix, 209))})));
        QTRY_VERIFY_WITH_TIMEOUT(recording.Requests() > 0, kJobBoundMs);
        const auto destroyedAt = Clock::now();
        job.reset();
        QVERIFY(Clock::now() - destroyedAt < kCutBound);
        const std::size_t requestsAtEnd = recording.Requests();
        const QStringList eventsAtEnd = log.events;
        QTest::qWait(kQuietMs);
        QCOMPARE(log.events, eventsAtEnd);
        QVERIFY(!eventsAtEnd.contains(QStringLiteral("finished")));
        QCOMPARE(recording.Requests(), requestsAtEnd);
    }
};

} // namespace vel::gui

QTEST_GUILESS_MAIN(vel::gui::SiteJobTests)

#include "site_job_tests.moc"
