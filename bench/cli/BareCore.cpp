// The bare Qt start-up floor of a command: a QCoreApplication that runs its event loop once and
// ends. Built twice: against Qt Core alone, and linked with the Qt modules the korvax executable
// links (Widgets, Gui, DBus), whose loading every start of that executable pays.
#include <QCoreApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
