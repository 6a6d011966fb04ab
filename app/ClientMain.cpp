#include <QApplication>
#include <QCommandLineParser>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>

#include "app/ClientMain.h"
#include "app/CommandLine.h"
#include "app/TabDialog.h"

void useHighDpiScaling()
{
    // Layouts follow the screen's scale, and icons take their larger pixmaps
    // (the console icons are drawn at twice their shown size) instead of
    // being stretched.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
}

int runClient(int argc, char **argv)
{
    QCommandLineParser parser;
    addClientOptions(parser);
    // --help and --version answer without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    parser.parse(arguments);
    if (parser.isSet(QStringLiteral("help"))) {
        QCoreApplication core(argc, argv);   // the help text names the program
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("harix-dumper %s\n", HARIX_VERSION);
        return 0;
    }

    useHighDpiScaling();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("harix-dumper"));
    QApplication::setApplicationVersion(QStringLiteral(HARIX_VERSION));
    // Desktops (Wayland ones in particular) match the window to its menu entry and icon by this.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.harix.Dumper"));
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    // The toolkit has taken its own arguments by now; anything else unknown is an error.
    parser.process(app);
    applyClientOptions(parser);

    TabDialog window(nullptr);
    window.setWindowFlags(Qt::Window);
    window.show();
    return app.exec();
}
