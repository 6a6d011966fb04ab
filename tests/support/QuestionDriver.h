// Answers the next yes-or-no question the program asks with the real
// message box, by a key as a user does, and records what the box showed.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <QtTest>

class QuestionDriver : public QObject {
public:
    // Looks for the box from the event loop, the box's own included.
    explicit QuestionDriver(Qt::Key key) : key_(key)
    {
        look_.setInterval(10);
        connect(&look_, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            look_.stop();
            asked = box->text();
            defaultIsNo = box->defaultButton() && box->defaultButton() == box->button(QMessageBox::No);
            QTest::keyClick(box, key_);
        });
        look_.start();
    }

    QString asked;              // the question; empty until a box showed
    bool defaultIsNo = false;   // Enter alone answers No

private:
    QTimer look_;
    Qt::Key key_;
};
