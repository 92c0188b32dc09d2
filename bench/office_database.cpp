// Makes the office's database for bench/office: the program's own creation
// and upgrades, through the embedded engine, before the server opens it, so
// that no workstation's first connection has a table left to add.
#include "db/Fdm.h"
#include "db/Schema.h"
#include "db/Upgrade.h"

#include <QCoreApplication>
#include <QTextStream>

#include <exception>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: office_database FILE\n";
        return 2;
    }
    try {
        const QString file = QString::fromLocal8Bit(argv[1]);
        velmora::createDatabase(file);
        velmora::Tdm dm;
        dm.databaseName = file;
        dm.connect();
        velmora::upgradeOnConnect(dm);
        velmora::upgradeAfterConnect(dm);
    } catch (const std::exception &e) {
        QTextStream(stderr) << "office_database: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
