#include "ui/Console.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QMouseEvent>
#include <QFileDialog>
#include <QMenu>
#include <QSaveFile>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

#include "ui/OpenLocation.h"

Console::Console(QWidget *parent) : QTextEdit(parent)
{
    // A long session would otherwise grow without bound; the oldest lines go.
    document()->setMaximumBlockCount(kMaxLines);
}

Console::~Console() = default;

void Console::appendPlain(const QString &text, const QUrl &link)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // Fresh formats, so nothing carries over from the rule or an earlier line.
    if (!document()->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    else
        cursor.setBlockFormat(QTextBlockFormat());
    // insertText turns each '\n' into a paragraph break and never parses
    // markup; a link is a character format, not markup either.
    QTextCharFormat format;
    if (link.isValid()) {
        format.setAnchor(true);
        format.setAnchorHref(link.toString(QUrl::FullyEncoded));
        format.setFontUnderline(true);
        format.setForeground(palette().link());
        format.setToolTip(link.isLocalFile() ? QDir::toNativeSeparators(link.toLocalFile()) : link.toString());
    }
    cursor.insertText(lines, format);
    scrollToEnd();
}

QUrl Console::linkAt(const QPoint &viewportPoint) const
{
    const QString href = anchorAt(viewportPoint);
    return href.isEmpty() ? QUrl() : QUrl(href, QUrl::StrictMode);
}

void Console::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    viewport()->setCursor(linkAt(event->pos()).isValid() ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void Console::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    // A click on a link, not the end of a selection that began elsewhere.
    const QUrl link = linkAt(event->pos());
    if (event->button() == Qt::LeftButton && link.isValid() && !textCursor().hasSelection())
        openLocation(link);
}

void Console::appendSeparator()
{
    // The page's own separator: the one piece of markup the console shows.
    append(QStringLiteral("<hr><br>"));
    scrollToEnd();
}

void Console::scrollToEnd()
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

namespace {
Console::SaveDialog &saveDialog()
{
    static Console::SaveDialog dialog = [](QWidget *parent) {
        return QFileDialog::getSaveFileName(parent, Console::tr("Save log"), QStringLiteral("harix-dumper.log"),
                                            Console::tr("Text files (*.txt *.log);;All files (*)"));
    };
    return dialog;
}
}   // namespace

void Console::setSaveDialog(SaveDialog dialog)
{
    saveDialog() = std::move(dialog);
}

bool Console::saveTo(const QString &path, QString *error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toPlainText().toUtf8() + '\n') < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QMenu *Console::buildContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(tr("Save log..."), this, [this] {
        const QString path = saveDialog()(this);
        QString error;
        if (!path.isEmpty() && !saveTo(path, &error))
            appendPlain(tr("The log could not be saved: ") + error);
    });
    menu->addAction(tr("Clear"), this, &QTextEdit::clear);
    return menu;
}

void Console::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = buildContextMenu();
    menu->exec(event->globalPos());
    delete menu;
}
