/*
 * Keeps a push button and its menu in step with the session's KnownDumpLists. The button stores no
 * copy: queries read lists_, and a change goes to lists_ first, after which markNotLoaded()
 * refreshes the icon and tool tip and rebuildMenu() builds the menu anew. The menu's actions call
 * addList() and removeList(), so a click and a direct call take the same path. An entry whose list
 * pointer is null is remembered but not loaded. Results leave through the message signal, with
 * names, paths and errors passed through visibleText().
 */
#include "ui/KnownDumpsButton.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QStyle>

#include "core/BuiltInKnownDumps.h"
#include "core/ConsoleProfile.h"
#include "core/KnownDumpLists.h"
#include "core/KnownDumps.h"
#include "core/VisibleText.h"

namespace {
KnownDumpsButton::OpenDialog &openDialog()
{
    // A function-local static is made on first use, so setOpenDialog() can replace the dialog at
    // any time, even before a button exists.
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

KnownDumpsButton::KnownDumpsButton(KnownDumpLists &lists, QWidget *parent)
    : QPushButton(tr("Known dumps"), parent),
      lists_(lists),
      menu_(new QMenu(this)),
      toolTip_(tr("Lists of known-good dumps that every dump is checked against"))
{
    setToolTip(toolTip_);
    menu_->setToolTipsVisible(true);
    setMenu(menu_);
    // The lists may already hold entries here, so the button starts out showing their present
    // state.
    markNotLoaded();
    rebuildMenu();
}

void KnownDumpsButton::listsLoaded()
{
    // The lists of earlier runs. One that cannot be read now (its drive not
    // mounted, say) is kept for the next start, with a line saying why.
    for (const KnownDumpLists::Entry &entry : lists_.entries()) {
        if (!entry.list)
            emit message(tr("List of known dumps not loaded (kept; tried again at the next start): ") +
                         visibleText(entry.error));
    }
    markNotLoaded();
    rebuildMenu();
}

KnownDumpsButton::~KnownDumpsButton() = default;

QVector<std::shared_ptr<const KnownDumpList>> KnownDumpsButton::lists() const
{
    return lists_.loaded();
}

QStringList KnownDumpsButton::paths() const
{
    QStringList all;
    for (const KnownDumpLists::Entry &entry : lists_.entries())
        all.append(entry.path);
    return all;
}

QStringList KnownDumpsButton::notLoadedPaths() const
{
    QStringList failed;
    for (const KnownDumpLists::Entry &entry : lists_.entries()) {
        if (!entry.list)
            failed.append(entry.path);
    }
    return failed;
}

bool KnownDumpsButton::addList(const QString &path)
{
    QString error;
    if (!lists_.add(path, true, &error)) {
        emit message(tr("List of known dumps not added: ") + visibleText(error));
        return false;
    }
    // Counts on add() having put the new entry last with its list set. The reference points into
    // lists_, so nothing before the message may change the entries.
    const std::shared_ptr<const KnownDumpList> &list = lists_.entries().last().list;
    markNotLoaded();
    rebuildMenu();
    // One arg() for both: a name holding "%2" stays as it is.
    emit message(tr("List of known dumps added: %1 (%2 entries)")
                     .arg(visibleText(list->name()), QString::number(list->size())));
    return true;
}

void KnownDumpsButton::removeList(int index)
{
    if (index < 0 || index >= lists_.entries().size())
        return;
    const KnownDumpLists::Entry &entry = lists_.entries()[index];
    // Built before remove(), because entry refers to an element that the removal takes away. A
    // list that was not loaded has no name, so its path is shown.
    emit message(tr("List of known dumps removed: ") + visibleText(entry.list ? entry.list->name() : entry.path));
    lists_.remove(index);
    markNotLoaded();
    rebuildMenu();
}

// The button shows a warning while a remembered list is not loaded, and its
// tool tip names the lists.
void KnownDumpsButton::markNotLoaded()
{
    const QStringList failed = notLoadedPaths();
    if (failed.isEmpty()) {
        // A null icon takes away a warning left by an earlier call.
        setIcon(QIcon());
        setToolTip(toolTip_);
        return;
    }
    setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    QStringList shown;
    for (const QString &path : failed)
        shown.append(visibleText(path));
    setToolTip(toolTip_ + QLatin1Char('\n') + tr("Not loaded: ") + shown.join(QStringLiteral(", ")));
}

void KnownDumpsButton::rebuildMenu()
{
    menu_->clear();
    QAction *add = menu_->addAction(tr("Add a list..."), this, [this] {
        // A cancelled dialog gives an empty path, which adds nothing and sends no message.
        const QString path = openDialog()(this);
        if (!path.isEmpty())
            addList(path);
    });
    add->setToolTip(tr("A list of known-good dumps (a Logiqx XML .dat, or a software list .xml) that every dump is "
                       "checked against, besides the built-in ones"));
    const QVector<KnownDumpLists::Entry> &entries = lists_.entries();
    if (!entries.isEmpty())
        menu_->addSection(tr("Remove"));
    // Each action captures its row number, which holds only for the present order. When row 0 of
    // three is removed, the old row 1 becomes row 0, so every change to the lists has to be
    // followed by a rebuild.
    for (int i = 0; i < entries.size(); ++i) {
        const KnownDumpLists::Entry &entry = entries[i];
        QAction *action = nullptr;
        if (entry.list) {
            action = menu_->addAction(
                tr("%1 (%2 entries)").arg(visibleText(entry.list->name()), QString::number(entry.list->size())), this,
                [this, i] { removeList(i); });
        } else {
            action = menu_->addAction(style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                      tr("%1 (not loaded)").arg(visibleText(QFileInfo(entry.path).fileName())), this,
                                      [this, i] { removeList(i); });
            action->setToolTip(visibleText(entry.error));
        }
        action->setStatusTip(visibleText(entry.path));
    }
    // The lists every build carries: shown, never removed.
    menu_->addSection(builtInSection());
    for (const ConsoleProfile *console : consoleProfiles()) {
        if (!console->knownDumps)
            continue;
        // The first arg() fills %1 and %2 together; the second puts the count in the marker that
        // is left, %3.
        QAction *builtIn = menu_->addAction(tr("%1: %2 (%3 entries)")
                                                .arg(console->fullName, console->knownDumps->name())
                                                .arg(console->knownDumps->size()));
        builtIn->setEnabled(false);
    }
    menu_->setToolTipsVisible(true);
}

QString KnownDumpsButton::builtInSection()
{
    return tr("Built in, always checked");
}
