// Where the two fixed windows open on screens of different sizes and scalings.
#include <QTest>

#include "gui/window_placement.h"

using vel::gui::kFrameAllowance;
using vel::gui::PlaceOnScreen;

class WindowPlacementTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void place_data()
    {
        QTest::addColumn<QPoint>("designed");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("expected");
        const QSize main(392, 368);
        const QSize discovery(609, 238);
        // 1920×1080 with a taskbar: both windows where they were designed.
        QTest::newRow("main, full HD")
            << QPoint(409, 116) << main << QRect(0, 0, 1920, 1040) << QPoint(409, 116);
        QTest::newRow("discovery, full HD")
            << QPoint(420, 246) << discovery << QRect(0, 0, 1920, 1040) << QPoint(420, 246);
        // 1024×768: the discovery window's right edge (and its close button) would be cut.
        QTest::newRow("discovery, 1024x768")
            << QPoint(420, 246) << discovery << QRect(0, 0, 1024, 728) << QPoint(407, 246);
        QTest::newRow("main, 1024x768")
            << QPoint(409, 116) << main << QRect(0, 0, 1024, 728) << QPoint(409, 116);
        // 1366×768 at 150 %: 911×512 of the window's pixels; the main window's buttons at the
        // bottom would be cut.
        QTest::newRow("main, 150 %")
            << QPoint(409, 116) << main << QRect(0, 0, 911, 485) << QPoint(409, 109);
        // A second screen left of the first, the taskbar on the left of the available area.
        QTest::newRow("screen with an offset")
            << QPoint(409, 116) << main << QRect(-1280, 0, 1280, 1024) << QPoint(-400, 116);
        QTest::newRow("taskbar on the left")
            << QPoint(10, 116) << main << QRect(60, 0, 1220, 1024) << QPoint(68, 116);
        // A screen smaller than the window: its title bar stays reachable.
        QTest::newRow("screen smaller than the window")
            << QPoint(409, 116) << main << QRect(0, 0, 320, 240) << QPoint(8, 31);
    }

    void place()
    {
        QFETCH(QPoint, designed);
        QFETCH(QSize, window);
        QFETCH(QRect, available);
        QFETCH(QPoint, expected);
        const QSize frame = window.grownBy(kFrameAllowance);
        const QPoint placed = PlaceOnScreen(designed, frame, available);
        QCOMPARE(placed, expected);
        const QRect frameRect(placed - QPoint(kFrameAllowance.left(), kFrameAllowance.top()),
                              frame);
        if (frame.width() <= available.width() && frame.height() <= available.height())
            QVERIFY(available.contains(frameRect));
    }
};

QTEST_GUILESS_MAIN(WindowPlacementTests)
#include "window_placement_tests.moc"
