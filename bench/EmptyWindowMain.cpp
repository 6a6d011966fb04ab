// The peer of the client's start-up: an empty Qt widgets program, a bare
// window shown and the event loop run.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.show();
    return app.exec();
}
