// The yardstick for the program's start-up: a bare Qt Widgets program that opens a 649 x 413
// window, draws three lines of text in the skin's face (the CJK sans-serif that stands in for the
// skin's font), renders itself once off screen (as a screenshot run does, without writing a file)
// and ends. Nothing more: every extra step here would flatter the program's ratio.
#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class TextWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QFont face(QStringLiteral("WenQuanYi Micro Hei"));
        face.setPixelSize(12);
        p.setFont(face);
        p.fillRect(rect(), QColor(30, 31, 34));
        p.setPen(QColor(200, 200, 200));
        p.drawText(20, 40, QStringLiteral("GeForce (simulated)"));
        p.drawText(20, 60, QStringLiteral("Core clock 1000 MHz"));
        p.drawText(20, 80, QStringLiteral("Memory clock 3000 MHz"));
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TextWindow window;
    window.setFixedSize(649, 413);
    window.setWindowTitle(QStringLiteral("Bare"));
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        const QImage image = window.grab().toImage();
        QApplication::exit(image.isNull() ? 1 : 0);
    });
    return QApplication::exec();
}
