// Settings and data of the test's own, never the user's: while it lives,
// XDG_CONFIG_HOME and XDG_DATA_HOME of this process (and of the programs it
// starts) point into a temporary folder; the earlier values come back after.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

class PrivateHome {
public:
    PrivateHome()
    {
        if (!dir_.isValid())
            return;
        for (Variable &variable : variables_) {
            variable.had = qEnvironmentVariableIsSet(variable.name);
            variable.value = qgetenv(variable.name);
        }
        qputenv(variables_[0].name, config().toUtf8());
        qputenv(variables_[1].name, data().toUtf8());
    }
    ~PrivateHome()
    {
        for (const Variable &variable : variables_) {
            if (variable.had)
                qputenv(variable.name, variable.value);
            else
                qunsetenv(variable.name);
        }
    }
    PrivateHome(const PrivateHome &) = delete;
    PrivateHome &operator=(const PrivateHome &) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString config() const { return QDir(dir_.path()).filePath(QStringLiteral("config")); }
    QString data() const { return QDir(dir_.path()).filePath(QStringLiteral("data")); }

private:
    struct Variable {
        const char *name;
        bool had = false;
        QByteArray value;
    };
    QTemporaryDir dir_;
    Variable variables_[2] = {{"XDG_CONFIG_HOME", false, {}}, {"XDG_DATA_HOME", false, {}}};
};
