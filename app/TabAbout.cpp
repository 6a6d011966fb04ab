/*
 * Builds a static page once, in its constructor: one group box holding a column of labels. Their
 * text comes from the maker constants, the build's version macro and the versions that zlib and Qt
 * report at run time. Nothing is updated afterwards, and Qt's parent ownership frees the widgets
 * with the page.
 */
#include "app/TabAbout.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QtGlobal>

#include <zlib.h>

#include "app/MakerInfo.h"

namespace {
// Escaping keeps a quote or angle bracket from ending the attribute or tag early. Both values go
// into one arg() call, so a "%2" inside the target is not taken for a placeholder.
QString link(const QString &target, const QString &text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped());
}
}   // namespace

TabAbout::TabAbout(QWidget *parent) : QWidget(parent, Qt::WindowFlags())
{
    pageLayout = new QVBoxLayout(this);
    setWindowTitle(tr("About"));
    groupBox = new QGroupBox(tr("Harix Cartridge Driver/Dumper"), this);
    groupLayout = new QVBoxLayout(groupBox);

    // Credits: the components this program is built on. The versions are the
    // ones it runs with, not the ones it was written against.
    const QString credits = tr("* zlib ") + QString::fromLatin1(zlibVersion())
        + tr(" Copyright (C) 1995-2022\n  Jean-loup Gailly and Mark Adler\n\n")
        + tr("* Qt ") + QString::fromLatin1(qVersion())
        + tr(" Copyright (C) The Qt Company Ltd.\n  and other contributors");
    auto *creditsLabel = new QLabel(credits, groupBox, Qt::WindowFlags());
    // The version is the one project() in the top CMakeLists.txt gives.
    productLabel = new QLabel(tr("Harix Cartridge Dumper") + QLatin1Char('\n')
                                  + tr("Version %1").arg(QStringLiteral(HARIX_VERSION)),
                              groupBox, Qt::WindowFlags());
    // Each arg() binds to its own literal before the strings are joined, so the licence's %1
    // cannot receive the years.
    copyrightLabel = new QLabel(QStringLiteral("Copyright (C) %1\n%2\n")
                                        .arg(QString::fromLatin1(maker::kCopyrightYears),
                                             QString::fromLatin1(maker::kName)) +
                                    tr("Licence: %1").arg(QString::fromLatin1(maker::kLicense)),
                                groupBox, Qt::WindowFlags());
    const QString web = QString::fromLatin1(maker::kWebSite);
    const QString forum = QString::fromLatin1(maker::kForum);
    const QString email = QString::fromLatin1(maker::kEmail);
    webSiteLabel = new QLabel(tr("Web site: ") + link(web, web), groupBox, Qt::WindowFlags());
    forumLabel = new QLabel(tr("Support BBS : ") + link(forum, forum), groupBox, Qt::WindowFlags());
    auto *emailLabel = new QLabel(tr("Email: ") + link(QStringLiteral("mailto:") + email, email),
                                  groupBox, Qt::WindowFlags());
    // Without this a QLabel only emits linkActivated on a click and opens nothing.
    webSiteLabel->setOpenExternalLinks(true);
    forumLabel->setOpenExternalLinks(true);
    emailLabel->setOpenExternalLinks(true);

    // The list's order is the order on the page, top to bottom.
    for (QLabel *label : {creditsLabel, productLabel, copyrightLabel, webSiteLabel, forumLabel, emailLabel})
        groupLayout->addWidget(label, 0);
    // Takes up spare height, so the labels stay together at the top.
    groupLayout->addStretch(0);
    pageLayout->addWidget(groupBox, 0);
}

TabAbout::~TabAbout() = default;
