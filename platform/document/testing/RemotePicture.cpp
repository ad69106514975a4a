/*
 * Test helpers for checking that a picture linked from a document is never fetched. PictureServer
 * answers every HTTP request on a loopback port with one 16×16 PNG and records each request line
 * under a mutex, so a test thread can read requests() while serve appends on the server's threads.
 * writeDocxLinkingPicture builds the four XML parts of a minimal .docx in memory, one of them a
 * relationship with an external image target, and packs them with storedZip, which uses crc32 for
 * each entry's checksum. fileHolds then looks for the URL in a saved file, in UTF-8 or UTF-16LE.
 */
#include "platform/document/testing/RemotePicture.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QStringEncoder>

#include <vector>

using namespace Qt::StringLiterals;
using files::testing::LoopbackServer;

namespace office::testing {
namespace {

// The bitwise, table-free CRC-32 that ZIP entries carry: the register starts with every bit set,
// each input byte is XORed into its low end and shifted out one bit at a time with the reflected
// polynomial, and the result is inverted.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        crc ^= static_cast<quint8>(ch);
        // 0u - (crc & 1u) is all ones when the bit being shifted out is 1 and zero otherwise, so
        // the polynomial is XORed in only then, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A ZIP archive with its entries stored uncompressed, as a .docx may be.
QByteArray storedZip(const std::vector<std::pair<QByteArray, QByteArray>>& entries) {
    // The local entries go into zip and their central-directory records into directory at the same
    // time, because each record needs its entry's offset. The directory is appended only once
    // every entry is written. Names must stay under 65536 bytes and data under 4 GiB, since sizes
    // are narrowed to 16 and 32 bits.
    QByteArray zip, directory;
    QDataStream out(&zip, QIODevice::WriteOnly), dir(&directory, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    dir.setByteOrder(QDataStream::LittleEndian);
    for (const auto& [name, data] : entries) {
        const auto offset = static_cast<quint32>(zip.size());
        const quint32 crc = crc32(data);
        const auto size = static_cast<quint32>(data.size());
        const auto nameSize = static_cast<quint16>(name.size());
        // version 2.0, no flags, stored, 1980-01-01 00:00
        out << quint32(0x04034b50) << quint16(20) << quint16(0) << quint16(0) << quint16(0) << quint16(0x21) << crc
            << size << size << nameSize << quint16(0);
        // writeRawData writes the bytes alone, where operator<< on a QByteArray would put a length
        // before them and break the ZIP layout.
        out.writeRawData(name.constData(), static_cast<int>(name.size()));
        out.writeRawData(data.constData(), static_cast<int>(data.size()));
        dir << quint32(0x02014b50) << quint16(20) << quint16(20) << quint16(0) << quint16(0) << quint16(0)
            << quint16(0x21) << crc << size << size << nameSize << quint16(0) << quint16(0) << quint16(0)
            << quint16(0) << quint32(0) << offset;
        dir.writeRawData(name.constData(), static_cast<int>(name.size()));
    }
    const auto directoryOffset = static_cast<quint32>(zip.size());
    out.writeRawData(directory.constData(), static_cast<int>(directory.size()));
    const auto count = static_cast<quint16>(entries.size());
    // The end-of-central-directory record: disk numbers 0, the entry count twice (this disk and in
    // all; 4 for the .docx below), the directory's size and offset, and an empty comment.
    out << quint32(0x06054b50) << quint16(0) << quint16(0) << count << count << static_cast<quint32>(directory.size())
        << directoryOffset << quint16(0);
    return zip;
}

}  // namespace

// Each connection goes to serve with its descriptor and a flag for the server ending. The
// constructor renders the blue PNG into png_, which every reply then carries.
PictureServer::PictureServer()
    : server_([this](int d, const std::atomic<bool>& ending) { serve(d, ending); }) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QBuffer buffer(&png_);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
}

QString PictureServer::url(const QString& name) const { return u"http://127.0.0.1:%1/%2"_s.arg(server_.port()).arg(name); }

QStringList PictureServer::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

// Several requests may come over one connection. For each one, the first line is recorded, the
// header lines are read up to the blank line that ends them, and the reply is sent. The loop ends
// when a read fails or a send fails.
void PictureServer::serve(int descriptor, const std::atomic<bool>& ending) {
    std::string line;
    while (LoopbackServer::readLine(descriptor, line)) {
        const QString request = QString::fromStdString(line);
        {
            const std::lock_guard lock(mutex_);
            requests_ << request;
        }
        while (LoopbackServer::readLine(descriptor, line) && !line.empty()) {
        }
        QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                           QByteArray::number(png_.size()) + "\r\n\r\n";
        // A HEAD reply keeps the Content-Length but leaves out the body.
        if (!request.startsWith(u"HEAD "_s)) reply += png_;
        if (!LoopbackServer::sendAll(descriptor, reply.constData(), static_cast<size_t>(reply.size()), ending)) return;
    }
}

void writeDocxLinkingPicture(const QString& path, const QString& text, const QString& url) {
    const QByteArray types =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)";
    const QByteArray packageRels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)";
    // url and text go into the XML as they are, without escaping, so they must hold no &, < or
    // double quote. TargetMode="External" together with r:link rather than r:embed is what makes
    // the picture a link.
    const QByteArray documentRels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target=")" +
        url.toUtf8() + R"(" TargetMode="External"/></Relationships>)";
    const QByteArray document =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><w:body><w:p><w:r><w:t>)" +
        text.toUtf8() +
        R"(</w:t></w:r></w:p><w:p><w:r><w:drawing><wp:inline><wp:extent cx="914400" cy="914400"/><wp:docPr id="1" name="Picture 1"/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr><pic:cNvPr id="1" name="x.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:link="rId1"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="914400"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p></w:body></w:document>)";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(storedZip({{"[Content_Types].xml", types},
                       {"_rels/.rels", packageRels},
                       {"word/_rels/document.xml.rels", documentRels},
                       {"word/document.xml", document}}));
}

// Returns false when the file cannot be opened. Otherwise it searches the whole file twice: once
// for the UTF-8 bytes and once for UTF-16LE, where "h" becomes 0x68 0x00.
bool fileHolds(const QString& path, const QString& url) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    const QByteArray wide = utf16(url);
    return bytes.contains(url.toUtf8()) || bytes.contains(wide);
}

}  // namespace office::testing
