// The About page: product, credits of the components used, maker and links.
#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QVBoxLayout;

class TabAbout : public QWidget {
    Q_OBJECT
public:
    explicit TabAbout(QWidget *parent = nullptr);
    ~TabAbout() override;

private:
    QVBoxLayout *pageLayout;
    QGroupBox *groupBox;
    QLabel *productLabel;
    QLabel *copyrightLabel;
    QLabel *webSiteLabel;
    QLabel *forumLabel;
    QVBoxLayout *groupLayout;
};
