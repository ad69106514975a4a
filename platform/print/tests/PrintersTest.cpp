#include <QPrinterInfo>

#include "platform/forms/Settings.h"
#include "platform/print/PageSetup.h"
#include "platform/print/Printers.h"
#include "platform/print/tests/CupsFixture.h"

using namespace print;
using namespace print::testing;

namespace {

class PrintersTest : public CupsFixture {
  protected:
    void SetUp() override {
        CupsFixture::SetUp();
        forms::saveSetting(QStringLiteral("Lumaro"), QStringLiteral("Settings"),
                           QStringLiteral("DefaultPrinter"), {});
    }
    static QString stored() {
        return forms::getSetting(QStringLiteral("Lumaro"), QStringLiteral("Settings"),
                                 QStringLiteral("DefaultPrinter"));
    }
};

TEST_F(PrintersTest, ListsTheQueues) {
    EXPECT_TRUE(printerNames().isEmpty());
    ASSERT_TRUE(addQueue(QStringLiteral("Alpha")));
    ASSERT_TRUE(addQueue(QStringLiteral("Beta")));
    QStringList names = printerNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
}

TEST_F(PrintersTest, DefaultIsTheServersUntilTheProgramSetsOne) {
    EXPECT_EQ(defaultPrinter(), QString());
    ASSERT_TRUE(addQueue(QStringLiteral("Alpha")));
    ASSERT_TRUE(addQueue(QStringLiteral("Beta")));
    ASSERT_TRUE(cups->setServerDefault(QStringLiteral("Beta")));
    EXPECT_EQ(defaultPrinter(), QStringLiteral("Beta"));

    QString error;
    ASSERT_TRUE(setDefaultPrinter(QStringLiteral("Alpha"), &error)) << error.toStdString();
    EXPECT_EQ(defaultPrinter(), QStringLiteral("Alpha"));
    EXPECT_EQ(stored(), QStringLiteral("Alpha"));
    // The system's default is not touched.
    EXPECT_EQ(QPrinterInfo::defaultPrinterName(), QStringLiteral("Beta"));
    ASSERT_TRUE(cups->run(QStringLiteral("lpstat"), {QStringLiteral("-d")}));
    EXPECT_TRUE(cups->lastOutput().contains(QStringLiteral("Beta"))) << cups->lastOutput().toStdString();
}

TEST_F(PrintersTest, UnknownNameIsRefusedAndTheOldOneKept) {
    ASSERT_TRUE(addQueue(QStringLiteral("Alpha")));
    QString error;
    ASSERT_TRUE(setDefaultPrinter(QStringLiteral("Alpha"), &error));
    for (const QString& name : {QStringLiteral("Nowhere"), QString()}) {
        error.clear();
        EXPECT_FALSE(setDefaultPrinter(name, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(error.contains(name));
        EXPECT_EQ(defaultPrinter(), QStringLiteral("Alpha"));
        EXPECT_EQ(stored(), QStringLiteral("Alpha"));
    }
}

TEST_F(PrintersTest, ChosenPrinterThatIsGoneGivesWayUntilItComesBack) {
    ASSERT_TRUE(addQueue(QStringLiteral("Alpha")));
    ASSERT_TRUE(addQueue(QStringLiteral("Beta")));
    ASSERT_TRUE(cups->setServerDefault(QStringLiteral("Beta")));
    QString error;
    ASSERT_TRUE(setDefaultPrinter(QStringLiteral("Alpha"), &error));
    ASSERT_TRUE(cups->removeQueue(QStringLiteral("Alpha")));
    EXPECT_EQ(defaultPrinter(), QStringLiteral("Beta"));
    EXPECT_EQ(stored(), QStringLiteral("Alpha"));
    ASSERT_TRUE(addQueue(QStringLiteral("Alpha")));
    EXPECT_EQ(defaultPrinter(), QStringLiteral("Alpha"));
}

// The Generic PDF driver lists A4, A5 and JIS B5 (and ISO B5, which is not JIS B5), but not B4 or A3.
TEST_F(PrintersTest, PaperSupportFollowsTheDriversSizes) {
    ASSERT_TRUE(addQueue(QStringLiteral("Pdf")));
    const struct {
        int code;
        bool supported;
    } cases[] = {{9, true}, {11, true}, {13, true}, {12, false}, {8, false}, {99, false}};
    for (const auto& c : cases)
        EXPECT_EQ(printerSupportsPaper(QStringLiteral("Pdf"), c.code), c.supported) << c.code;
    EXPECT_FALSE(printerSupportsPaper(QStringLiteral("Nowhere"), 9));
    EXPECT_EQ(printerPaperName(QStringLiteral("Pdf"), 13), QStringLiteral("B5"));
}

// The Generic PDF driver prints A4 from 18 pt left and right and 36 pt top and bottom; the margins turn
// with the page. A raw queue reports none, nor does an unknown printer or paper.
TEST_F(PrintersTest, PrintableMarginsAreTheDriversForThePaper) {
    ASSERT_TRUE(addQueue(QStringLiteral("Pdf")));
    ASSERT_TRUE(cups->addRawQueue(QStringLiteral("Raw")));
    const struct {
        const char* printer;
        int code;
        Orientation orientation;
        QMarginsF twips;
    } cases[] = {
        {"Pdf", 9, Orientation::Portrait, {360, 720, 360, 720}},
        {"Pdf", 9, Orientation::Landscape, {720, 360, 720, 360}},
        {"Pdf", 11, Orientation::Portrait, {360, 720, 360, 720}},
        {"Raw", 9, Orientation::Portrait, {}},
        {"Nowhere", 9, Orientation::Portrait, {}},
        {"Pdf", 99, Orientation::Portrait, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + std::to_string(c.code));
        const QMarginsF m = printableMargins(QString::fromLatin1(c.printer), {c.code, c.orientation});
        EXPECT_NEAR(m.left(), c.twips.left(), 20);
        EXPECT_NEAR(m.top(), c.twips.top(), 20);
        EXPECT_NEAR(m.right(), c.twips.right(), 20);
        EXPECT_NEAR(m.bottom(), c.twips.bottom(), 20);
    }
}

// A queue without a driver lists no sizes: nothing says it cannot take the paper.
TEST_F(PrintersTest, PrinterListingNoSizesTakesEveryPaper) {
    ASSERT_TRUE(cups->run(QStringLiteral("/usr/sbin/lpadmin"),
                          {QStringLiteral("-p"), QStringLiteral("Raw"), QStringLiteral("-E"),
                           QStringLiteral("-v"), QStringLiteral("file:///dev/null")}))
        << cups->lastOutput().toStdString();
    for (int code : {9, 11, 13, 12, 8})
        EXPECT_TRUE(printerSupportsPaper(QStringLiteral("Raw"), code)) << code;
    EXPECT_FALSE(printerSupportsPaper(QStringLiteral("Raw"), 99));
}

TEST_F(PrintersTest, PortIsTheDeviceWithoutItsPassword) {
    ASSERT_TRUE(addQueue(QStringLiteral("Pdf")));
    EXPECT_EQ(printerPort(QStringLiteral("Pdf")),
              QStringLiteral("file://") + cups->outputPath(QStringLiteral("Pdf")));
    ASSERT_TRUE(cups->run(QStringLiteral("/usr/sbin/lpadmin"),
                          {QStringLiteral("-p"), QStringLiteral("Office"), QStringLiteral("-v"),
                           QStringLiteral("ipp://clerk:s3cret@192.0.2.1/ipp/print")}))
        << cups->lastOutput().toStdString();
    const QString port = printerPort(QStringLiteral("Office"));
    EXPECT_TRUE(port.startsWith(QStringLiteral("ipp://"))) << port.toStdString();
    EXPECT_FALSE(port.contains(QStringLiteral("s3cret"))) << port.toStdString();
    EXPECT_EQ(printerPort(QStringLiteral("Nowhere")), QString());
}

}  // namespace
