/*
 * Checks how the raw bytes of a unit's name turn into the text shown for it. Each data row pairs
 * bytes with the expected string, and Qt Test runs shownText once per row. Rows of valid UTF-8
 * expect it decoded as UTF-8; rows that break its rules expect one windows-1251 character per
 * byte.
 */
#include <QTest>

#include <string>

#include "gui/device_name_text.h"

using vel::gui::DeviceNameText;

class DeviceNameTextTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shownText_data();
    void shownText();
};

void DeviceNameTextTests::shownText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ascii") << QByteArray("Unit1") << QStringLiteral("Unit1");
    QTest::newRow("utf-8 cyrillic") << QByteArray("Зал №1") << QStringLiteral("Зал №1");
    QTest::newRow("byte-order mark kept")
        << QByteArray("\xEF\xBB\xBFU") << QString(QChar(0xFEFF)) + QStringLiteral("U");
    // The length 3 is needed: without it QByteArray would stop at the zero byte and hold just "A".
    QTest::newRow("nul byte kept")
        << QByteArray("A\0B", 3) << QString(QStringLiteral("A") + QChar(0) + QStringLiteral("B"));
    QTest::newRow("windows-1251 cyrillic")
        << QByteArray("\xC7\xE0\xEB \xB9\x31") << QStringLiteral("Зал №1");
    QTest::newRow("windows-1251 yo and the upper half")
        << QByteArray("\xA8\xB8\x80\xBF\xFF") << QStringLiteral("ЁёЂїя");
    QTest::newRow("unassigned 0x98") << QByteArray("a\x98") << QStringLiteral("a\uFFFD");
    QTest::newRow("cut utf-8 sequence") << QByteArray("\xD0") << QStringLiteral("Р");
    QTest::newRow("overlong utf-8") << QByteArray("\xC0\xAF") << QStringLiteral("АЇ");
    // Decoded by pattern these bytes give U+D800, which UTF-8 forbids, so three separate
    // characters are expected.
    QTest::newRow("utf-8 encoded surrogate")
        << QByteArray("\xED\xA0\x80") << QStringLiteral("н\u00A0Ђ");
}

void DeviceNameTextTests::shownText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(vel::gui::DeviceNameText(
                 std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
             shown);
}

QTEST_GUILESS_MAIN(DeviceNameTextTests)
#include "device_name_text_tests.moc"
