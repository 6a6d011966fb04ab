#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QStyle>
#include <QStyleFactory>

#include "app/TabDialog.h"
#include "device/DeviceLink.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("harix-dumper"));
    QApplication::setApplicationVersion(QStringLiteral(HARIX_VERSION));
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Desktop client of the Harix USB cartridge dumper (Mega Drive, Master System)."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption driveOption(
        QStringLiteral("drive"),
        QStringLiteral("Use the dumper whose files lie in PATH instead of searching the removable drives."),
        QStringLiteral("PATH"));
    parser.addOption(driveOption);
    parser.process(app);
    if (parser.isSet(driveOption))
        setFixedDrive(parser.value(driveOption).toStdString());

    TabDialog window(nullptr);
    window.setWindowFlags(Qt::Window);
    window.show();
    return app.exec();
}
