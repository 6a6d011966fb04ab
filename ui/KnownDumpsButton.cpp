#include "ui/KnownDumpsButton.h"

#include <QFileDialog>
#include <QMenu>

#include "core/ClientSettings.h"
#include "core/KnownDumps.h"
#include "core/VisibleText.h"

namespace {
KnownDumpsButton::OpenDialog &openDialog()
{
    static KnownDumpsButton::OpenDialog dialog = [](QWidget *parent) {
        return QFileDialog::getOpenFileName(parent, KnownDumpsButton::tr("Add a list of known dumps"), QString(),
                                            KnownDumpsButton::tr("Lists of known dumps (*.dat *.xml);;All files (*)"));
    };
    return dialog;
}
}   // namespace

void KnownDumpsButton::setOpenDialog(OpenDialog dialog)
{
    openDialog() = std::move(dialog);
}

KnownDumpsButton::KnownDumpsButton(QWidget *parent) : QPushButton(tr("Known dumps"), parent), menu_(new QMenu(this))
{
    setToolTip(tr("Lists of known-good dumps that every dump is checked against"));
    setMenu(menu_);
    // The lists of earlier runs; one that cannot be read any more is left out
    // (and forgotten) with a line saying why.
    for (const QString &path : savedKnownDumpLists()) {
        auto list = std::make_shared<KnownDumpList>();
        QString error;
        if (list->load(path, &error)) {
            paths_.append(path);
            lists_.append(list);
        } else {
            // Said once the log is connected.
            QMetaObject::invokeMethod(
                this, [this, error] { emit message(tr("List of known dumps left out: ") + visibleText(error)); },
                Qt::QueuedConnection);
        }
    }
    remember();
    rebuildMenu();
}

KnownDumpsButton::~KnownDumpsButton() = default;

QVector<std::shared_ptr<const KnownDumpList>> KnownDumpsButton::lists() const
{
    return lists_;
}

bool KnownDumpsButton::addList(const QString &path)
{
    auto list = std::make_shared<KnownDumpList>();
    QString error;
    if (!list->load(path, &error)) {
        emit message(tr("List of known dumps not added: ") + visibleText(error));
        return false;
    }
    paths_.append(path);
    lists_.append(list);
    remember();
    rebuildMenu();
    emit message(tr("List of known dumps added: %1 (%2 entries)").arg(visibleText(list->name())).arg(list->size()));
    return true;
}

void KnownDumpsButton::removeList(int index)
{
    if (index < 0 || index >= paths_.size())
        return;
    emit message(tr("List of known dumps removed: ") + visibleText(lists_[index]->name()));
    paths_.removeAt(index);
    lists_.removeAt(index);
    remember();
    rebuildMenu();
}

void KnownDumpsButton::remember()
{
    saveKnownDumpLists(paths_);
}

void KnownDumpsButton::rebuildMenu()
{
    menu_->clear();
    menu_->addAction(tr("Add a list..."), this, [this] {
        const QString path = openDialog()(this);
        if (!path.isEmpty())
            addList(path);
    });
    if (!lists_.isEmpty())
        menu_->addSection(tr("Remove"));
    for (int i = 0; i < lists_.size(); ++i) {
        const QString text = tr("%1 (%2 entries)").arg(lists_[i]->name()).arg(lists_[i]->size());
        menu_->addAction(text, this, [this, i] { removeList(i); });
    }
}
