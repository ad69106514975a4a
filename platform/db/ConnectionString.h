#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace db {

// The text form "key=value;key=value" that crosses every library boundary. Keys are case-insensitive;
// a value holding ';', '=', quotes or outer blanks is written in double quotes (inner ones doubled),
// so a file path can never add or change a property.
class ConnectionString {
public:
    using Pair = QPair<QString, QString>;

    ConnectionString() = default;
    static ConnectionString parse(const QString& text);  // throws db::Error on malformed quoting

    QString value(const QString& key) const;  // "" when absent
    bool contains(const QString& key) const;
    void set(const QString& key, const QString& value);
    QString toString() const;

    QString dataSource() const { return value(QStringLiteral("Data Source")); }

private:
    QList<Pair> pairs_;
};

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<path>;Jet OLEDB:Database Password=<password>".
QString makeConnectionString(const QString& path, const QString& password);

}  // namespace db
