/*
 * Shows a dump's result in two widgets: a strip with one coloured cell per block, and a badge with
 * an icon, a coloured text and a report link. Both take the result through showResult() and keep
 * only what they derive from it. The strip's cells_, blockSize_ and romSize_ are shared by
 * painting and tool tips, while the badge stores everything in its labels. After clear() the strip
 * stays in place but paints nothing, and the badge hides itself.
 */
#include "ui/ReadMap.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

#include "ui/OpenLocation.h"

ReadMapStrip::ReadMapStrip(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ReadMapStrip::sizeHint() const
{
    return QSize(200, 12);
}

void ReadMapStrip::clear()
{
    cells_.clear();
    update();
}

void ReadMapStrip::showResult(const DumpSession::Result &result)
{
    cells_.clear();
    blockSize_ = result.blockSize;
    romSize_ = result.romSize;
    if (result.reads > 0 && blockSize_ > 0 && romSize_ > 0) {
        // Rounds up so that a short last block gets a cell too: 20 bytes in blocks of 8 give (20 +
        // 7) / 8 = 3 cells.
        const int count = (romSize_ + blockSize_ - 1) / blockSize_;
        // Every block first gets the common outcome; the blocks listed as unstable then overwrite
        // their own cells.
        cells_.fill(result.reads > 1 ? Cell::Agreed : Cell::ReadOnce, count);
        for (const QVariant &entry : result.unstable) {
            const QVariantMap block = entry.toMap();
            // The start is a byte offset: 0x6000 with blocks of 0x2000 is cell 3. An offset beyond
            // the ROM is dropped by the range check.
            const int index = block.value(QStringLiteral("start")).toInt() / blockSize_;
            if (index >= 0 && index < count)
                cells_[index] = block.value(QStringLiteral("settled")).toBool() ? Cell::Settled : Cell::Unsettled;
        }
    }
    update();
}

QString ReadMapStrip::rangeOf(int index) const
{
    const qint64 start = qint64(index) * blockSize_;
    // The end is inclusive and cut at the ROM's end: with blocks of 0x2000 and a ROM of 0x5000,
    // cell 2 is 0x4000-0x4fff. The sum is 64-bit, so it cannot overflow an int.
    const qint64 end = std::min<qint64>(start + blockSize_, romSize_) - 1;
    return QStringLiteral("0x%1-0x%2").arg(start, 0, 16).arg(end, 0, 16);
}

QColor ReadMapStrip::colourOf(Cell cell)
{
    switch (cell) {
    case Cell::ReadOnce:
        return QColor(170, 190, 215);
    case Cell::Agreed:
        return QColor(80, 160, 90);
    case Cell::Settled:
        return QColor(230, 160, 40);
    case Cell::Unsettled:
        break;
    }
    return QColor(200, 50, 50);
}

int ReadMapStrip::cellAt(int x) const
{
    if (cells_.isEmpty() || width() <= 0)
        return -1;
    // The inverse of the painting: with 8 cells over 200 pixels, x = 50 is cell 2. An x at or past
    // the right edge gives -1.
    const int index = int(qint64(x) * cells_.size() / width());
    return index >= 0 && index < cells_.size() ? index : -1;
}

void ReadMapStrip::paintEvent(QPaintEvent *)
{
    if (cells_.isEmpty())
        return;
    QPainter painter(this);
    const int count = cells_.size();
    for (int i = 0; i < count; ++i) {
        // Both edges come from the same formula, so neighbours meet without gaps: 3 cells over 200
        // pixels span 0-66, 66-133 and 133-200. With more cells than pixels each is still drawn
        // one pixel wide, and later cells paint over earlier ones.
        const int left = int(qint64(i) * width() / count);
        const int right = int(qint64(i + 1) * width() / count);
        painter.fillRect(QRect(left, 0, std::max(1, right - left), height()), colourOf(cells_[i]));
    }
}

bool ReadMapStrip::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int index = cellAt(help->pos().x());
        if (index < 0) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // Indexed by the Cell value, so the order must match the enum. QT_TR_NOOP only marks
            // the texts for translation; tr() translates them when shown.
            static const char *const states[] = {QT_TR_NOOP("read once"), QT_TR_NOOP("two reads agreed"),
                                                  QT_TR_NOOP("settled by majority"), QT_TR_NOOP("unsettled")};
            QToolTip::showText(help->globalPos(),
                               rangeOf(index) + QStringLiteral(": ") + tr(states[int(cells_[index])]), this);
        }
        return true;
    }
    return QWidget::event(event);
}

VerdictBadge::VerdictBadge(QWidget *parent)
    : QWidget(parent), icon_(new QLabel(this)), text_(new QLabel(this)), report_(new QLabel(this))
{
    // Plain text keeps Qt from reading markup into the verdict's words.
    text_->setTextFormat(Qt::PlainText);
    // The link's target is set by this program alone: the report's own URL.
    report_->setTextFormat(Qt::RichText);
    report_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(report_, &QLabel::linkActivated, this, [](const QString &href) { openLocation(QUrl(href)); });
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(icon_);
    layout->addWidget(text_);
    layout->addWidget(report_);
    layout->addStretch(1);
    // A new badge is therefore hidden until the first showResult().
    clear();
}

QString VerdictBadge::text() const
{
    return text_->text();
}

QColor VerdictBadge::colour() const
{
    return text_->palette().color(QPalette::WindowText);
}

void VerdictBadge::clear()
{
    icon_->clear();
    text_->clear();
    setToolTip(QString());
    report_->clear();
    report_->hide();
    hide();
}

void VerdictBadge::showResult(const DumpSession::Result &result)
{
    const DumpTrust &trust = result.trust;
    // The neutral icon and grey stay for NotVerified and None, which set nothing in the switch.
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxInformation;
    QColor colour(90, 90, 90);
    switch (trust.level) {
    case DumpTrust::Level::Verified:
        icon = QStyle::SP_DialogApplyButton;
        colour = QColor(40, 130, 60);
        break;
    case DumpTrust::Level::Doubtful:
        icon = QStyle::SP_MessageBoxWarning;
        colour = QColor(200, 120, 20);
        break;
    case DumpTrust::Level::Failed:
        icon = QStyle::SP_MessageBoxCritical;
        colour = QColor(200, 50, 50);
        break;
    case DumpTrust::Level::NotVerified:
    case DumpTrust::Level::None:
        break;
    }
    const QString words = trust.title();
    setToolTip(trust.reasons.join(QLatin1Char('\n')));
    icon_->setPixmap(style()->standardIcon(icon).pixmap(16, 16));
    text_->setText(words);
    QPalette palette = text_->palette();
    palette.setColor(QPalette::WindowText, colour);
    text_->setPalette(palette);
    if (!result.report.isEmpty()) {
        const QUrl url = QUrl::fromLocalFile(QFileInfo(result.report).absoluteFilePath());
        // One arg() call fills both markers: in a chained call, a percent sequence in the encoded
        // URL, such as %2C, could be taken for %2.
        report_->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                             .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), tr("Report").toHtmlEscaped()));
        report_->setToolTip(QDir::toNativeSeparators(url.toLocalFile()));
        report_->show();
    } else {
        // Removes the link of an earlier dump, so it cannot be opened as this one's report.
        report_->clear();
        report_->hide();
    }
    show();
}
