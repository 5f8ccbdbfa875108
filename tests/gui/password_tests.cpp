// The device password: the dialog, the session setting and the system credential store.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include "credentials/credential_store.h"
#include "gui/device_password.h"
#include "gui/message_boxes.h"
#include "gui/password_dialog.h"
#include "support/child_process.h"

using vel::credentials::LoadResult;
using vel::credentials::StoreStatus;
using vel::gui::DevicePasswordSetting;
using vel::gui::PasswordDialog;
using vel::gui::PasswordDialogAnswers;
using vel::gui::PasswordStore;

namespace {

// Bus address for the whole run: nothing listens there, so the system store is unreachable
// and a developer's own keyring is never touched.
constexpr char kUnreachableBus[] = "unix:path=/nonexistent/velconfig-tests/bus";

// The reason text that the tests expect in the dialog after a refused login. It is compared in
// full, so a change of wording in the program has to be made here too.
const QString kAuthRefused = QStringLiteral("Ошибка авторизации");
// The message expected when a password cannot be stored. The tests look for it once per setting,
// even if further passwords are typed later.
const QString kNotRemembered =
    QStringLiteral("Хранилище паролей недоступно: пароль устройства будет действовать только до "
                   "закрытия программы.");

// A store that answers as told and records what it was given.
class StoreDouble : public PasswordStore {
public:
    // Calls done before returning, so a setting built on this double gets its answer without the
    // event loop running. loads counts the calls, which lets a test show that the store is read
    // once and not again.
    void Load(QObject*, std::function<void(const vel::credentials::LoadResult&)> done) override
    {
        ++loads;
        done(loadAnswer);
    }
    // The password is recorded before the answer is given and whatever that answer is. saved
    // therefore lists the attempts, not the successes: with saveAnswer set to Unavailable the
    // password still appears in it.
    void Save(const std::string& password, QObject*,
              std::function<void(vel::credentials::StoreStatus)> done) override
    {
        saved.push_back(password);
        done(saveAnswer);
    }

    // By default the store is reachable but holds no password, which is the first-use case. Tests
    // of the other cases replace this before they use the setting.
    vel::credentials::LoadResult loadAnswer{vel::credentials::StoreStatus::NotFound, {}};
    vel::credentials::StoreStatus saveAnswer = vel::credentials::StoreStatus::Ok;
    int loads = 0;
    std::vector<std::string> saved;
};

// Types text as key presses; unlike QTest::keyClicks it also types letters beyond Latin-1.
void TypeText(QWidget* widget, const QString& text)
{
    // The upper-case code serves as the key and the character itself as the event's text, and the
    // text is what a line edit inserts. For example, 'a' is sent as key 0x41 with text "a", and
    // 'а' (U+0430) as key 0x0410 with its own text. The loop goes by UTF-16 units, so a character
    // outside the basic plane would be sent as two events.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(ch.toUpper().unicode()), QString(ch),
                            Qt::NoModifier);
}

// Drives the dialog that Ask shows modally, from the event loop of that dialog. A watchdog
// rejects it if the keys did not end it, so a broken test fails instead of waiting for input.
// Whether the setting made a password known; the doubles answer at once, the system store
// within its time-out.
bool Known(vel::gui::DevicePasswordSetting& setting)
{
    // Stays empty until the callback runs, which keeps "no answer yet" apart from "answered
    // without a password".
    std::optional<bool> known;
    setting.EnsureKnown(nullptr, [&known](const std::optional<std::string>& password) {
        known = password.has_value();
    });
    // The wait returns at once if the callback has already run, as with StoreDouble. The 35 s
    // limit lies above the 30 s after which the system store gives up. The result of the wait is
    // dropped because known itself tells whether an answer came.
    static_cast<void>(QTest::qWaitFor([&known] { return known.has_value(); }, 35000));
    // No answer within the limit counts as no password, so a caller checking for true fails
    // instead of hanging.
    return known.value_or(false);
}

// Has to be created before the blocking call that shows the dialog, since nothing after that call
// runs until the dialog has ended. Its timers then fire inside the dialog's own event loop.
class ModalDialogDriver {
public:
    explicit ModalDialogDriver(std::function<void(vel::gui::PasswordDialog&)> drive)
    {
        // A zero timer fires as soon as an event loop runs, here the one of the modal dialog. If
        // the active modal widget is not a PasswordDialog, drive is not called and the watchdog is
        // left to end whatever dialog is there.
        QTimer::singleShot(0, &m_context, [drive = std::move(drive)] {
            if (auto* dialog =
                    qobject_cast<vel::gui::PasswordDialog*>(QApplication::activeModalWidget()))
                drive(*dialog);
        });
        // The watchdog accepts any QDialog, not just a PasswordDialog, so that an unexpected modal
        // dialog does not block the run either. Its 3000 ms must stay above the 2500 ms limit in
        // askShowsModalDialog, which tells a dialog ended by keys from one ended here.
        QTimer::singleShot(3000, &m_context, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
    }

private:
    // Qt drops a single-shot timer whose context object is gone. Without this member the watchdog
    // of one test row could reject a dialog belonging to a later one.
    QObject m_context; // ends both timers with the driver
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. The tests go from the dialog alone, through
// DevicePasswordSetting over a StoreDouble, to the real store code with its session bus missing,
// empty or silent. init and cleanup run around each data row as well, so queued answers and
// recorded messages do not carry over.
class PasswordTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void dialogShowsCaptionsAndMasksEntry();
    void dialogShowsReasonOnlyWhenGiven();
    void dialogRefusesEmptyEntry();
    void dialogEndsByTypedKeysAndButtons_data();
    void dialogEndsByTypedKeysAndButtons();
    void askShowsModalDialog_data();
    void askShowsModalDialog();
    void askHookAnswersInOrderAndRecordsReasons();

    void firstUseAsksOnceAndSaves();
    void storedPasswordIsUsedWithoutAsking();
    void cancelledFirstUseLeavesNothingKnown();
    void unavailableStoreKeepsPasswordInMemoryAndTellsOnce();
    void failedSaveKeepsPasswordInMemoryAndStopsSaving();
    void authFailureAsksAgainWithReason();
    void editShowsStateAndCancelKeepsPassword_data();
    void editShowsStateAndCancelKeepsPassword();
    void typedPasswordIsHeldAsUtf8();

    void systemStoreWithoutBusIsUnavailable();
    void settingOverSystemStoreWithoutBus();
    void velctlWithoutPasswordFileNamesUnavailableStore();
    void silentBusHoldsCallerNoLongerThanBoundAndNotFrozen();

private:
    // A member because installTranslator does not take ownership: the translator has to live as
    // long as the tests that read translated button texts.
    QTranslator m_translator;
    // Optional so that it can be rebuilt for each test, and dropped early by the test that needs
    // the real dialog.
    std::optional<vel::gui::PasswordDialogAnswers> m_answers;
    std::optional<vel::gui::MessageBoxRecorder> m_messages;
};

void PasswordTests::initTestCase()
{
    // The application loads Qt's own Russian texts; the dialog's buttons take them from there.
    QVERIFY(m_translator.load(QStringLiteral("qtbase_ru"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    // dialogShowsCaptionsAndMasksEntry depends on this: without the translator the cancel button
    // would not read "Отмена". If the load above fails, Qt Test runs none of the test functions.
    QApplication::installTranslator(&m_translator);
}

// While m_answers exists, PasswordDialog::Ask takes its answers from the queue instead of waiting
// for a user. The queue starts empty, and an empty queue answers as a cancel, so a test that
// expects a password must fill next first.
void PasswordTests::init()
{
    m_answers.emplace();
    m_messages.emplace();
}

void PasswordTests::cleanup()
{
    m_messages.reset();
    // Has no effect after askShowsModalDialog, which has already emptied the optional itself.
    m_answers.reset();
}

void PasswordTests::dialogShowsCaptionsAndMasksEntry()
{
    vel::gui::PasswordDialog dialog({});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Пароль ВЕЛ"));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("PasswordLabel"));
    QVERIFY(label != nullptr);
    QCOMPARE(label->text(), QStringLiteral("Пароль устройства:"));
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("PasswordEdit"));
    QVERIFY(edit != nullptr);
    // The buddy link is what lets the label's shortcut and assistive tools lead to the entry
    // field.
    QCOMPARE(label->buddy(), edit);
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("PasswordButtons"));
    QVERIFY(buttons != nullptr);
    QCOMPARE(buttons->buttons().size(), 2);
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Focus is given only once the window is up, hence the wait before this check. It shows that a
    // user can type straight away, without clicking the field.
    QCOMPARE(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, QStringLiteral("secret12"));
    QCOMPARE(edit->text(), QStringLiteral("secret12"));
    // One mask character for each typed one: "secret12" gives 8. The next check makes sure that
    // these are not the typed letters themselves.
    QCOMPARE(edit->displayText().size(), 8);
    QVERIFY(!edit->displayText().contains(QLatin1Char('s')));
}

void PasswordTests::dialogShowsReasonOnlyWhenGiven()
{
    vel::gui::PasswordDialog plain({});
    // A child of a window that is not shown reports itself as not visible whatever its own
    // setting. Without show() the check below would pass even for a label that was meant to be
    // seen.
    plain.show();
    auto* reason = plain.findChild<QLabel*>(QStringLiteral("ReasonLabel"));
    QVERIFY(reason != nullptr);
    QVERIFY(!reason->isVisible());

    vel::gui::PasswordDialog again(kAuthRefused);
    again.show();
    reason = again.findChild<QLabel*>(QStringLiteral("ReasonLabel"));
    QVERIFY(reason != nullptr);
    QVERIFY(reason->isVisible());
    QCOMPARE(reason->text(), kAuthRefused);
}

void PasswordTests::dialogRefusesEmptyEntry()
{
    vel::gui::PasswordDialog dialog({});
    QSignalSpy finished(&dialog, &QDialog::finished);
    // open() returns at once, unlike exec(), so the test can send keys and look at the dialog
    // while it is up.
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("PasswordEdit"));
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>(QStringLiteral("PasswordButtons"))
                          ->button(QDialogButtonBox::Ok);
    QVERIFY(!ok->isEnabled());
    // Return normally presses the default button. With nothing typed that button is disabled, so
    // the dialog has to stay open.
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(dialog.isVisible());

    QTest::keyClicks(edit, QStringLiteral("a"));
    QVERIFY(ok->isEnabled());
    // Taking the one character away again shows that the button follows the current text, not
    // merely the first key press.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QVERIFY(!ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    // The spy also catches an end that the visibility checks could miss, such as a dialog that
    // finished and was shown again.
    QCOMPARE(finished.size(), 0);
}

void PasswordTests::dialogEndsByTypedKeysAndButtons_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("result");
    QTest::newRow("OK button") << QStringLiteral("abc12345") << "ok" << int(QDialog::Accepted);
    // Cyrillic letters and a space are the reason TypeText is used here in place of
    // QTest::keyClicks.
    QTest::newRow("Return key") << QStringLiteral("Пароль 1") << "return" << int(QDialog::Accepted);
    QTest::newRow("cancel button")
        << QStringLiteral("abc12345") << "cancel" << int(QDialog::Rejected);
    QTest::newRow("Escape key") << QStringLiteral("abc12345") << "escape" << int(QDialog::Rejected);
}

void PasswordTests::dialogEndsByTypedKeysAndButtons()
{
    QFETCH(QString, typed);
    QFETCH(QString, ending);
    QFETCH(int, result);

    vel::gui::PasswordDialog dialog({});
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("PasswordEdit"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("PasswordButtons"));
    TypeText(edit, typed);
    if (ending == QLatin1String("ok"))
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    else if (ending == QLatin1String("cancel"))
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    else
        QTest::keyClick(edit, ending == QLatin1String("return") ? Qt::Key_Return : Qt::Key_Escape);

    // No wait is needed: the simulated click or key is handled before the call returns, so the
    // signal has already arrived. A count of 1 also rules out a dialog that finishes twice.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), result);
    QVERIFY(!dialog.isVisible());
    // Holds for the rejected rows too: Password() still returns the typed text after a cancel. A
    // caller has to go by the result code, not by whether the text is empty.
    QCOMPARE(dialog.Password(), typed);
}

void PasswordTests::askShowsModalDialog_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("accepted") << Qt::Key_Return
                              << std::optional<QString>(QStringLiteral("u7Kx!9zq"));
    // The same text is typed in both rows, so an empty optional here means that the cancel
    // discarded it.
    QTest::newRow("cancelled") << Qt::Key_Escape << std::optional<QString>();
}

void PasswordTests::askShowsModalDialog()
{
    QFETCH(Qt::Key, key);
    QFETCH(std::optional<QString>, expected);
    // Removes the answer queue so that Ask really shows its dialog. With the queue in place the
    // driver would find no modal widget to type into.
    m_answers.reset();

    QString shownReason;
    ModalDialogDriver driver([&](vel::gui::PasswordDialog& dialog) {
        shownReason = dialog.findChild<QLabel*>(QStringLiteral("ReasonLabel"))->text();
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("PasswordEdit"));
        QTest::keyClicks(edit, QStringLiteral("u7Kx!9zq"));
        QTest::keyClick(edit, key);
    });
    QElapsedTimer elapsed;
    elapsed.start();
    const std::optional<QString> answer = vel::gui::PasswordDialog::Ask(nullptr, kAuthRefused);
    // In the "cancelled" row a rejection by the watchdog would give the same empty answer as the
    // Escape key. The elapsed time is what tells them apart: under 2500 ms the 3000 ms watchdog
    // cannot have fired.
    QVERIFY2(elapsed.elapsed() < 2500, "the typed keys did not end the dialog");
    QCOMPARE(shownReason, kAuthRefused);
    QCOMPARE(answer, expected);
}

void PasswordTests::askHookAnswersInOrderAndRecordsReasons()
{
    const QString other = QStringLiteral("другая причина");
    // nullopt stands for a cancel and an empty QString for an accepted empty entry. The
    // comparisons below keep the two apart, because an optional holding an empty string is not
    // equal to an empty optional.
    m_answers->next = {QStringLiteral("first"), std::nullopt, QString()};
    QCOMPARE(vel::gui::PasswordDialog::Ask(nullptr, QString()),
             std::optional<QString>(QStringLiteral("first")));
    QCOMPARE(vel::gui::PasswordDialog::Ask(nullptr, kAuthRefused), std::optional<QString>());
    QCOMPARE(vel::gui::PasswordDialog::Ask(nullptr, QString()), std::optional<QString>(QString()));
    // Nothing queued is a cancel, still recorded.
    QCOMPARE(vel::gui::PasswordDialog::Ask(nullptr, other), std::optional<QString>());
    // Four calls give four reasons, in the order of the calls, including the two that ended as
    // cancels.
    QCOMPARE(m_answers->Reasons(), QStringList({QString(), kAuthRefused, QString(), other}));
}

void PasswordTests::firstUseAsksOnceAndSaves()
{
    StoreDouble store;
    vel::gui::DevicePasswordSetting setting(store);
    QCOMPARE(setting.Current(), std::optional<std::string>());
    // Constructing the setting and reading Current() must not touch the store. It is read when a
    // password is first needed.
    QCOMPARE(store.loads, 0);

    m_answers->next = {QStringLiteral("abcd1234")};
    QVERIFY(Known(setting));
    QCOMPARE(m_answers->Reasons(), QStringList({QString()}));
    QCOMPARE(setting.Current(), std::optional<std::string>("abcd1234"));
    QCOMPARE(store.loads, 1);
    QCOMPARE(store.saved, std::vector<std::string>({"abcd1234"}));

    // The queue is empty by now, so if the setting asked again it would add a second reason. The
    // unchanged counts show that it answered from memory.
    QVERIFY(Known(setting));
    QCOMPARE(m_answers->Reasons().size(), 1);
    QCOMPARE(store.loads, 1);
    QCOMPARE(store.saved.size(), std::size_t(1));
    QVERIFY(m_messages->Texts().isEmpty());
}

void PasswordTests::storedPasswordIsUsedWithoutAsking()
{
    StoreDouble store;
    store.loadAnswer = {vel::credentials::StoreStatus::Ok, "stored99"};
    vel::gui::DevicePasswordSetting setting(store);
    QVERIFY(Known(setting));
    QCOMPARE(setting.Current(), std::optional<std::string>("stored99"));
    // No reasons recorded means that Ask was not called at all, since even an unanswered call
    // leaves one.
    QVERIFY(m_answers->Reasons().isEmpty());
    // A password that came from the store is not written back to it.
    QVERIFY(store.saved.empty());
    QVERIFY(m_messages->Texts().isEmpty());
}

void PasswordTests::cancelledFirstUseLeavesNothingKnown()
{
    StoreDouble store;
    vel::gui::DevicePasswordSetting setting(store);
    // One queued cancel. The setting must then report nothing known, and must not save an empty
    // password in its place.
    m_answers->next = {std::nullopt};
    QVERIFY(!Known(setting));
    QCOMPARE(setting.Current(), std::optional<std::string>());
    QVERIFY(store.saved.empty());

    // The next connect asks again; the store is not asked twice.
    m_answers->next = {QStringLiteral("later123")};
    QVERIFY(Known(setting));
    QCOMPARE(m_answers->Reasons().size(), 2);
    QCOMPARE(store.loads, 1);
    QCOMPARE(setting.Current(), std::optional<std::string>("later123"));
}

void PasswordTests::unavailableStoreKeepsPasswordInMemoryAndTellsOnce()
{
    StoreDouble store;
    store.loadAnswer = {vel::credentials::StoreStatus::Unavailable, {}};
    vel::gui::DevicePasswordSetting setting(store);
    // The first answer goes to EnsureKnown and the second to the offer after the refused login.
    m_answers->next = {QStringLiteral("mem12345"), QStringLiteral("mem67890")};

    QVERIFY(Known(setting));
    QCOMPARE(setting.Current(), std::optional<std::string>("mem12345"));
    QCOMPARE(m_messages->Texts(), QStringList({kNotRemembered}));

    setting.OfferAfterAuthFailure(nullptr);
    QCOMPARE(setting.Current(), std::optional<std::string>("mem67890"));
    QCOMPARE(m_messages->Texts().size(), 1);
    // After the load reported Unavailable no save is even tried, for either password. Compare
    // failedSaveKeepsPasswordInMemoryAndStopsSaving, where the load works and the first save is
    // what fails.
    QVERIFY(store.saved.empty());
}

void PasswordTests::failedSaveKeepsPasswordInMemoryAndStopsSaving()
{
    StoreDouble store;
    // loadAnswer stays NotFound, so the store looks usable until the first save.
    store.saveAnswer = vel::credentials::StoreStatus::Unavailable;
    vel::gui::DevicePasswordSetting setting(store);
    m_answers->next = {QStringLiteral("first111"), QStringLiteral("second22")};

    QVERIFY(Known(setting));
    QCOMPARE(setting.Current(), std::optional<std::string>("first111"));
    QCOMPARE(m_messages->Texts(), QStringList({kNotRemembered}));

    // Edit shows the present state as the dialog's reason. After the failed save that is the text
    // saying the password lasts until the program closes.
    setting.Edit(nullptr);
    QCOMPARE(m_answers->Reasons().last(),
             QStringLiteral("Пароль хранится только до закрытия программы"));
    QCOMPARE(setting.Current(), std::optional<std::string>("second22"));
    // "first111" is the attempt that failed. "second22" is missing because one failure stops
    // further saves, and the message is not repeated for it either.
    QCOMPARE(store.saved, std::vector<std::string>({"first111"}));
    QCOMPARE(m_messages->Texts().size(), 1);
}

void PasswordTests::authFailureAsksAgainWithReason()
{
    StoreDouble store;
    store.loadAnswer = {vel::credentials::StoreStatus::Ok, "oldpass1"};
    vel::gui::DevicePasswordSetting setting(store);
    QVERIFY(Known(setting));

    // The first offer is answered with a new password, the second is cancelled.
    m_answers->next = {QStringLiteral("newpass2"), std::nullopt};
    setting.OfferAfterAuthFailure(nullptr);
    QCOMPARE(m_answers->Reasons(), QStringList({kAuthRefused}));
    QCOMPARE(setting.Current(), std::optional<std::string>("newpass2"));
    // The new password is passed on to the store as well, where it would replace the refused
    // "oldpass1".
    QCOMPARE(store.saved, std::vector<std::string>({"newpass2"}));

    // Cancelling the offer keeps the password in use.
    setting.OfferAfterAuthFailure(nullptr);
    QCOMPARE(m_answers->Reasons(), QStringList({kAuthRefused, kAuthRefused}));
    QCOMPARE(setting.Current(), std::optional<std::string>("newpass2"));
    QCOMPARE(store.saved.size(), std::size_t(1));
    QVERIFY(m_messages->Texts().isEmpty());
}

void PasswordTests::editShowsStateAndCancelKeepsPassword_data()
{
    QTest::addColumn<int>("loadStatus");
    QTest::addColumn<QString>("state");
    QTest::addColumn<std::optional<std::string>>("kept");
    QTest::newRow("stored") << int(vel::credentials::StoreStatus::Ok)
                            << QStringLiteral("Пароль сохранён")
                            << std::optional<std::string>("fromstor");
    QTest::newRow("none stored") << int(vel::credentials::StoreStatus::NotFound)
                                 << QStringLiteral("Пароль не задан")
                                 << std::optional<std::string>();
    // Shows the same state text as "none stored". That the store is missing is told only after a
    // password has been entered, which the second half of the test checks.
    QTest::newRow("no store") << int(vel::credentials::StoreStatus::Unavailable)
                              << QStringLiteral("Пароль не задан") << std::optional<std::string>();
}

void PasswordTests::editShowsStateAndCancelKeepsPassword()
{
    QFETCH(int, loadStatus);
    QFETCH(QString, state);
    QFETCH(std::optional<std::string>, kept);

    StoreDouble store;
    // For the rows without a password the status decides, and the string beside it is just a
    // filler.
    store.loadAnswer = {vel::credentials::StoreStatus(loadStatus), kept.value_or(std::string())};
    vel::gui::DevicePasswordSetting setting(store);
    m_answers->next = {std::nullopt, QStringLiteral("edited77")};

    // EnsureKnown was not called before, so Edit has to read the store itself to know which state
    // to show. The check that loads is 1 after both edits proves that the second one does not read
    // it again.
    setting.Edit(nullptr);
    QCOMPARE(m_answers->Reasons(), QStringList({state}));
    QCOMPARE(setting.Current(), kept);
    QVERIFY(store.saved.empty());
    QVERIFY(m_messages->Texts().isEmpty());

    setting.Edit(nullptr);
    QCOMPARE(setting.Current(), std::optional<std::string>("edited77"));
    QCOMPARE(store.loads, 1);
    // With a usable store the second edit gives one save and no message. With an unavailable one
    // it gives no save and one message.
    const bool usable =
        vel::credentials::StoreStatus(loadStatus) != vel::credentials::StoreStatus::Unavailable;
    QCOMPARE(store.saved.size(), std::size_t(usable ? 1 : 0));
    QCOMPARE(m_messages->Texts().size(), usable ? 0 : 1);
}

void PasswordTests::typedPasswordIsHeldAsUtf8()
{
    StoreDouble store;
    vel::gui::DevicePasswordSetting setting(store);
    m_answers->next = {QStringLiteral("Зал №1 ü")};
    QVERIFY(Known(setting));
    // The 8 typed characters become 14 bytes: two for each Cyrillic letter and for ü, three for №
    // and one for the digit and for each space. The literal is split after \x96 because a hex
    // escape takes as many hex digits as follow, so "\x961" would be read as a single, too large
    // value.
    const std::string utf8 = "\xD0\x97\xD0\xB0\xD0\xBB \xE2\x84\x96"
                             "1 \xC3\xBC";
    QCOMPARE(setting.Current(), std::optional<std::string>(utf8));
    QCOMPARE(store.saved, std::vector<std::string>({utf8}));
}

void PasswordTests::systemStoreWithoutBusIsUnavailable()
{
#ifndef Q_OS_LINUX
    QSKIP("Only where the store is reached over the session bus can it be made unreachable");
#endif
    // One clock covers all three calls below. Together they must end within 5 s, so a missing bus
    // is noticed at once and not by running into the store's 30 s time-out.
    QElapsedTimer elapsed;
    elapsed.start();
    std::optional<vel::credentials::LoadResult> loaded;
    vel::credentials::LoadDevicePassword(
        this, [&](const vel::credentials::LoadResult& result) { loaded = result; });
    // The answer arrives through a callback, so the event loop has to run until it is there. The
    // test object is passed as the context.
    QTRY_VERIFY_WITH_TIMEOUT(loaded.has_value(), 5000);
    QCOMPARE(loaded->status, vel::credentials::StoreStatus::Unavailable);
    QVERIFY(loaded->password.empty());
    std::optional<vel::credentials::StoreStatus> saved;
    vel::credentials::SaveDevicePassword(
        "never-kept", this, [&](vel::credentials::StoreStatus status) { saved = status; });
    QTRY_VERIFY_WITH_TIMEOUT(saved.has_value(), 5000);
    QCOMPARE(*saved, vel::credentials::StoreStatus::Unavailable);
    // The blocking form, as the command-line tool asks.
    QCOMPARE(vel::credentials::LoadDevicePassword().status,
             vel::credentials::StoreStatus::Unavailable);
    QVERIFY(elapsed.elapsed() < 5000);
}

void PasswordTests::settingOverSystemStoreWithoutBus()
{
#ifndef Q_OS_LINUX
    QSKIP("Only where the store is reached over the session bus can it be made unreachable");
#endif
    // Built without a store argument, so unlike the tests above it works over the system store,
    // which cannot be reached at the bus address set in main.
    vel::gui::DevicePasswordSetting setting;
    m_answers->next = {QStringLiteral("session1"), QStringLiteral("session2")};
    QVERIFY(Known(setting));
    QCOMPARE(setting.Current(), std::optional<std::string>("session1"));
    QCOMPARE(m_messages->Texts(), QStringList({kNotRemembered}));
    setting.OfferAfterAuthFailure(nullptr);
    QCOMPARE(setting.Current(), std::optional<std::string>("session2"));
    QCOMPARE(m_messages->Texts().size(), 1);
}

void PasswordTests::velctlWithoutPasswordFileNamesUnavailableStore()
{
#ifndef Q_OS_LINUX
    QSKIP("Only where the store is reached over the session bus can it be made unreachable");
#endif
    const QString busDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (busDaemon.isEmpty())
        QSKIP("dbus-daemon is not installed");

    // A private session bus on which no credential store runs.
    QTemporaryDir dir;
    // The directory is declared before the bus process and so is destroyed after it. If a check
    // fails midway, QProcess ends the daemon first and the socket directory goes last.
    QVERIFY(dir.isValid());
    QFile config(dir.filePath(QStringLiteral("bus.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
)")
                     .arg(dir.path())
                     .toUtf8());
    // Closing flushes the text to disk, which must happen before the daemon is started and reads
    // it.
    config.close();
    QProcess bus;
    bus.start(busDaemon, {QStringLiteral("--config-file=") + config.fileName(),
                          QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    QVERIFY(bus.waitForStarted(5000));
    // The daemon prints its address on standard output because of --print-address. Waiting for
    // that line also makes sure that the bus exists before velctl is pointed at it.
    QVERIFY(bus.waitForReadyRead(5000));
    const QByteArray busAddress = bus.readLine().trimmed();
    QVERIFY(busAddress.startsWith("unix:"));

    const QString velctl = QString::fromStdString(vel::test::ProgramPath("velctl"));
    QVERIFY2(QFileInfo::exists(velctl), qPrintable(velctl));
    // Two ways to have no store: a bus that answers but has no store on it, and an address where
    // nothing listens. Both must end in the same exit code and text.
    for (const QByteArray& address : {busAddress, QByteArray(kUnreachableBus)}) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Set for the child process alone; the test process keeps the address from main.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
        tool.setProcessEnvironment(environment);
        QElapsedTimer elapsed;
        elapsed.start();
        // Loopback only: the tool stops before contacting the unit.
        tool.start(velctl, {QStringLiteral("read"), QStringLiteral("127.0.0.1")});
        QVERIFY(tool.waitForFinished(20000));
        // Tighter than the 20 s wait above, so a tool that ends but takes too long fails here,
        // apart from one that does not end.
        QVERIFY(elapsed.elapsed() < 10000);
        const QByteArray errors = tool.readAllStandardError();
        // Checked before the exit code, which means nothing after a crash. The tool's error output
        // is shown if this fails.
        QVERIFY2(tool.exitStatus() == QProcess::NormalExit, errors.constData());
        QCOMPARE(tool.exitCode(), 65);
        QCOMPARE(errors,
                 QByteArray("velctl: the credential store is not available; give --password-file "
                            "FILE\n"));
        QVERIFY(tool.readAllStandardOutput().isEmpty());
    }
    bus.terminate();
    QVERIFY(bus.waitForFinished(5000));
}

void PasswordTests::silentBusHoldsCallerNoLongerThanBoundAndNotFrozen()
{
#ifndef Q_OS_LINUX
    QSKIP("Only where the store is reached over the session bus can it be made silent");
#endif
    // A session bus that takes the connection and never says a word: the store gives up after
    // its own time-out (30 s; a coarse timer may end it a little early).
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The server accepts the connection, but nothing here reads from it or writes to it, so the
    // client's handshake gets no reply.
    QLocalServer bus;
    QVERIFY(bus.listen(dir.filePath(QStringLiteral("bus"))));

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + bus.fullServerName());
    probe.setProcessEnvironment(environment);
    probe.start(QString::fromStdString(vel::test::ProgramPath("credential_store_probe")));
    QVERIFY(probe.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(bus.hasPendingConnections(), 10000);
    // The socket belongs to the server and is kept open until the probe has ended. Closing it
    // sooner would let the probe fail on a lost connection instead of on its own time-out.
    QLocalSocket* connection = bus.nextPendingConnection();

    // The limit is well above the 35 s allowed below, so a probe that is somewhat late still
    // reports its numbers and fails with them in the message.
    QTRY_VERIFY_WITH_TIMEOUT(probe.canReadLine(), 45000);
    const QString line = QString::fromUtf8(probe.readLine()).trimmed();
    static const QRegularExpression format(
        QStringLiteral(R"(^status=(\d+) ms=(\d+) ticks=(\d+)$)"));
    const QRegularExpressionMatch match = format.match(line);
    QVERIFY2(match.hasMatch(), qPrintable(line));
    QCOMPARE(vel::credentials::StoreStatus(match.captured(1).toInt()),
             vel::credentials::StoreStatus::Unavailable);
    const int ms = match.captured(2).toInt();
    // The lower bound matters as well: a quick failure would mean that the silent connection was
    // not what the store waited for.
    QVERIFY2(ms >= 27000 && ms < 35000, qPrintable(line));
    // The caller's timer kept firing all along (one tick per 100 ms, some slack for load).
    QVERIFY2(match.captured(3).toInt() >= ms / 100 * 8 / 10, qPrintable(line));

    // Qt's bus connection ends only when the bus lets go of it, and Qt's exit handlers would
    // wait for it; the program ends as the configurator and velctl do, without them.
    QVERIFY(probe.state() == QProcess::NotRunning || probe.waitForFinished(5000));
    // Tells a normal end from a crash on the way out, which could follow even a correct result
    // line.
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    // Dropped only now, after the probe has ended, which shows that the probe did not need the bus
    // to let go of it.
    connection->abort();
    bus.close();
}

int main(int argc, char** argv)
{
    // Comes before QApplication so that nothing in this process can connect to the real session
    // bus first. Child processes started with the system environment get this address too, unless
    // a test sets another. This order is why main is written out instead of using QTEST_MAIN.
    qputenv("DBUS_SESSION_BUS_ADDRESS", kUnreachableBus);
    QApplication app(argc, argv);
    PasswordTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "password_tests.moc"
