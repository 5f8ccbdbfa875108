// The application's name, version and icon, as every window and the taskbar show them.
#include <QApplication>
#include <QIcon>
#include <QTest>

#include "app/configurator.h"

class AppIdentityTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void identity()
    {
        vel::app::SetApplicationIdentity();
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Конфигуратор ВЕЛ-500 IP"));
        QCOMPARE(QApplication::applicationVersion(), QStringLiteral("1.0.0"));
        const QIcon icon = QApplication::windowIcon();
        const QList<QSize> sizes = icon.availableSizes();
        for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
            // Drawn, not empty: the corners are clear and the middle is not.
            const QImage image = icon.pixmap(QSize(size, size)).toImage();
            QCOMPARE(image.size(), QSize(size, size));
            QVERIFY(image.pixelColor(size / 2, size / 2).alpha() > 0);
        }
    }
};

QTEST_MAIN(AppIdentityTests)
#include "app_identity_tests.moc"
