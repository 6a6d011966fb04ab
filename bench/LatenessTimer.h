// Measures how late the GUI thread's event loop serves a fast timer: the
// worst lateness is the longest stall the window showed.
#pragma once

#include <QObject>
#include <QTimer>

class LatenessTimer : public QObject {
public:
    explicit LatenessTimer(int intervalMs, QObject *parent = nullptr);

    // Forgets what was measured so far and measures from now on.
    void restart();
    double worstLatenessMs() const { return worstMs_; }

private:
    void tick();

    QTimer timer_;
    int intervalMs_;
    double last_ = 0;
    double worstMs_ = 0;
};
