// korvax-test-jsonget FILE PATH: prints the value at PATH (keys and array indexes joined by dots,
// e.g. gpus.0.fan.automatic) of the JSON document in FILE; exit 1 when the document does not parse
// or the path leads nowhere. Objects and arrays print as compact JSON, null as "null".
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        std::fprintf(stderr, "not JSON: %s\n", qPrintable(error.errorString()));
        return 1;
    }
    QJsonValue v = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    const QString path = QString::fromLocal8Bit(argv[2]);
    for (const QString& part : path.split('.', Qt::SkipEmptyParts)) {
        bool isIndex = false;
        const int index = part.toInt(&isIndex);
        if (v.isArray() && isIndex && index >= 0 && index < v.toArray().size())
            v = v.toArray().at(index);
        else if (v.isObject() && v.toObject().contains(part))
            v = v.toObject().value(part);
        else
            return 1;
    }
    if (v.isObject())
        std::printf("%s\n", QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact).constData());
    else if (v.isArray())
        std::printf("%s\n", QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact).constData());
    else if (v.isNull())
        std::printf("null\n");
    else if (v.isBool())
        std::printf("%s\n", v.toBool() ? "true" : "false");
    else if (v.isDouble())
        std::printf("%lld\n", static_cast<long long>(v.toDouble()));
    else
        std::printf("%s\n", qPrintable(v.toString()));
    return 0;
}
