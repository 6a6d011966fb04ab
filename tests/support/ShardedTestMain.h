// A long test program that ctest runs as several shards side by side: with
// HARIX_TEST_SHARD="i/n" in the environment, the program runs every n-th of
// its test functions, starting at the i-th (from 1), in the order they are
// declared. Without it, or when the command line names functions, it runs as
// QTEST_GUILESS_MAIN would.
#pragma once

#include <QCoreApplication>
#include <QMetaMethod>
#include <QStringList>
#include <QtTest>

namespace sharded_test {

// The shard "i/n" asks for; false when none or malformed.
inline bool shardOf(const QByteArray &text, int &index, int &count)
{
    const QList<QByteArray> parts = text.split('/');
    if (parts.size() != 2)
        return false;
    bool indexOk = false;
    bool countOk = false;
    index = parts[0].toInt(&indexOk);
    count = parts[1].toInt(&countOk);
    return indexOk && countOk && count >= 1 && index >= 1 && index <= count;
}

// The object's test functions: its private slots without arguments, less
// the ones QtTest calls around them and the data functions.
inline QStringList testFunctions(const QObject &tests)
{
    static const QStringList kAround{QStringLiteral("initTestCase"), QStringLiteral("cleanupTestCase"),
                                     QStringLiteral("init"), QStringLiteral("cleanup")};
    QStringList names;
    const QMetaObject *meta = tests.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QString name = QString::fromLatin1(method.name());
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
            method.parameterCount() != 0 || kAround.contains(name) || name.endsWith(QLatin1String("_data")))
            continue;
        names << name;
    }
    return names;
}

inline int run(QObject &tests, int argc, char **argv)
{
    int index = 0;
    int count = 0;
    if (argc > 1 || !shardOf(qgetenv("HARIX_TEST_SHARD"), index, count))
        return QTest::qExec(&tests, argc, argv);
    QStringList arguments{QString::fromLocal8Bit(argv[0])};
    const QStringList functions = testFunctions(tests);
    for (int i = index - 1; i < functions.size(); i += count)
        arguments << functions[i];
    if (arguments.size() == 1)
        return 0;   // more shards than functions: this one has none
    return QTest::qExec(&tests, arguments);
}

}   // namespace sharded_test

#define HARIX_SHARDED_GUILESS_MAIN(TestObject)                 \
    int main(int argc, char **argv)                            \
    {                                                          \
        QCoreApplication app(argc, argv);                      \
        app.setAttribute(Qt::AA_Use96Dpi, true);               \
        TestObject tests;                                      \
        QTEST_SET_MAIN_SOURCE_PATH                             \
        return sharded_test::run(tests, argc, argv);           \
    }
