// The settings store the program's is weighed against: plain QSettings writing
// and reading the same keys, as a program of its own that links Qt's core
// alone.
//
//   plain_settings write <from.ini> <to.ini>   the keys and values of from.ini
//                                             written into to.ini, then synced
//   plain_settings read <file.ini>            every key of file.ini and its value
//
// Prints the microseconds of the write (from the first setValue to the end of
// sync) or of the read (from opening the file to the last value).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QElapsedTimer t;
    qint64 values = 0;
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
        std::vector<std::pair<QString, QVariant>> keys;
        {
            QSettings from(QString::fromLocal8Bit(argv[2]), QSettings::IniFormat);
            for (const QString &k : from.allKeys())
                keys.emplace_back(k, from.value(k));
        }
        t.start();
        QSettings to(QString::fromLocal8Bit(argv[3]), QSettings::IniFormat);
        for (const auto &[k, v] : keys)
            to.setValue(k, v);
        to.sync();
        if (to.status() != QSettings::NoError)
            return 2;
        values = qint64(keys.size());
    } else if (argc == 3 && std::strcmp(argv[1], "read") == 0) {
        t.start();
        QSettings s(QString::fromLocal8Bit(argv[2]), QSettings::IniFormat);
        qint64 chars = 0;
        for (const QString &k : s.allKeys()) {
            chars += s.value(k).toString().size();
            ++values;
        }
        if (s.status() != QSettings::NoError || chars < 0)
            return 2;
    } else {
        return 64;
    }
    std::printf("%lld %lld\n", static_cast<long long>(t.nsecsElapsed() / 1000), static_cast<long long>(values));
    return 0;
}
