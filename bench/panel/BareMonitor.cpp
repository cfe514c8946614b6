// The yardstick for the main window's idle CPU: a bare Qt Widgets program with a 649 x 413 window,
// three timers at 500, 500 and 200 ms, and on each clock tick two 170 x 67 graphs of 171 points
// repainted with QPainter; nothing more (no style sheet, no labels), since every extra step here
// would flatter the program's ratio. With --hidden the window is never shown: the same timers and
// points, nothing painted (the floor for a program hidden in the notification area).
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <vector>

namespace {

class Graph : public QWidget
{
public:
    explicit Graph(QWidget* parent) : QWidget(parent), m_points(171, -1) { resize(170, 67); }
    void Add(int percent)
    {
        m_points.erase(m_points.begin());
        m_points.push_back(percent);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.setPen(QColor(90, 90, 90));
        for (int x = 0; x < 171; x += 5)
            p.drawLine(x, 0, x, 66);
        for (int y = 0; y < 66; y += 5)
            p.drawLine(0, y, 169, y);
        p.setPen(QColor(0, 220, 0));
        for (size_t i = 0; i + 1 < m_points.size(); ++i)
            if (m_points[i] != -1)
                p.drawLine(int(i) - 1, 65 - m_points[i] * 66 / 101, int(i), 65 - m_points[i + 1] * 66 / 101);
    }

private:
    std::vector<int> m_points;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("bare-monitor");
    window.setFixedSize(649, 413);
    Graph core(&window), mem(&window);
    core.move(168, 64);
    mem.move(383, 64);
    int tick = 0;
    QTimer clocks, fan, temperature;
    QObject::connect(&clocks, &QTimer::timeout, [&]() {
        ++tick;
        core.Add((700 + int(300 * std::sin(tick / 10.0))) * 100 / 2000);
        mem.Add(50);
    });
    int fanLevel = 0, temp = 60;
    QObject::connect(&fan, &QTimer::timeout, [&]() { fanLevel = (fanLevel + 1) % 100; });
    QObject::connect(&temperature, &QTimer::timeout, [&]() { temp = 60 + tick % 3; });
    clocks.start(500);
    fan.start(500);
    temperature.start(200);
    if (!QCoreApplication::arguments().contains(QStringLiteral("--hidden")))
        window.show();
    return app.exec();
}
