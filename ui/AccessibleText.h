// Names and descriptions that screen readers give the controls of a panel.
#pragma once

#include <QString>
#include <QWidget>

#include <initializer_list>

struct AccessibleText {
    QWidget *widget;
    QString name;
    QString description;
};

inline void describeForScreenReaders(std::initializer_list<AccessibleText> controls)
{
    for (const AccessibleText &control : controls) {
        control.widget->setAccessibleName(control.name);
        control.widget->setAccessibleDescription(control.description);
    }
}
