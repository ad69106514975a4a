#pragma once
// The word processor in memory, for the tests of its callers. A document is its stories as plain text
// (story 0 the body, then headers or text boxes); its file is the stories in UTF-8, parted by form feeds.
// The test plays the user: it opens, activates, edits, closes documents and quits the application.

#include "platform/document/Office.h"

#include <QStringList>

#include <functional>

namespace office::testing {

class FakeApplication;

class FakeDocument final : public Document, public std::enable_shared_from_this<FakeDocument> {
public:
    FakeDocument(FakeApplication& app, QString file, QStringList stories);

    QString path() const override;
    QString name() const override;
    bool isOpen() const override { return open_; }
    bool isModified() const override { return modified_; }
    void typeText(const QString& text) override;
    QStringList texts(Stories stories) const override;
    int replaceAll(const Find& find, const QString& replacement) override;
    int removeJoiningParagraph(const Find& find) override;
    int replaceWithTextFile(const Find& find, const QString& file, const QString& encoding) override;
    int replaceWithPicture(const Find& find, const QString& file) override;
    int replaceWithFileLink(const Find& find, const QString& file) override;
    void save() override;
    void saveAs(const QString& file) override;
    void exportPdf(const QString& file) override;
    void printOut(const QString& title) override;
    void close(Close how) override;

    // For the test.
    QStringList& stories() { return stories_; }
    QString file() const { return file_; }
    void setModified(bool modified) { modified_ = modified; }
    // Where typing goes: appended to the body, or replacing the selected text when one is set.
    void select(const QString& text) { selection_ = text; }
    // The user closes the document's window.
    void closeByUser() { open_ = false; }

private:
    void check() const;
    int replace(const Find& find, const std::function<QString(const QString&)>& with);
    void write(const QString& file) const;

    FakeApplication& app_;
    QString file_;
    QStringList stories_;
    QString selection_;
    bool open_ = true;
    bool modified_ = false;
};

// A workbook in memory: its sheet name and cells; saveAs writes the file (its cells as text, one row a line,
// for a test that looks at it) and, as the real one, refuses a sheet larger than an Excel 97-2003 sheet
// (65,536 rows, 256 columns). Quitting the application closes it.
class FakeWorkbook final : public Workbook {
public:
    explicit FakeWorkbook(FakeApplication& app) : app_(app) {}
    bool isOpen() const override { return open_; }
    void setSheetName(const QString& name) override;
    void setCells(int row, int column, const std::vector<QVariantList>& rows) override;
    void saveAs(const QString& file) override;
    void close() override;

    QString sheetName = QStringLiteral("Sheet1");
    std::vector<QVariantList> cells;  // by worksheet row, each from column 0; invalid: empty

private:
    friend class FakeApplication;
    void check() const;
    FakeApplication& app_;
    bool open_ = true;
};

class FakeApplication final : public Application {
public:
    bool isRunning() const override { return running_; }
    bool isVisible() const override { return visible_; }
    void setVisible(bool visible) override;
    std::vector<std::shared_ptr<Document>> documents() override;
    std::shared_ptr<Document> open(const QString& file) override;
    std::shared_ptr<Document> add() override;
    std::shared_ptr<Document> activeDocument() override;
    std::shared_ptr<Workbook> addWorkbook() override;
    void setActivePrinter(const QString& printer) override;
    QString activePrinter() const override { return printer_; }
    void quit(Close how) override;

    // For the test.
    std::vector<std::shared_ptr<FakeDocument>> all() const { return docs_; }
    std::shared_ptr<FakeDocument> fake(const std::shared_ptr<Document>& doc) const;
    void activate(const std::shared_ptr<Document>& doc);
    void quitByUser() { running_ = false; }
    QStringList printers;         // the names setActivePrinter takes; empty: any name
    QStringList printed;          // "printer|body" per printOut
    QStringList printTitles;      // the title of each printOut, as given
    QStringList failOpen;         // files whose open fails
    bool failSave = false;        // saves fail
    bool spreadsheet = true;      // false: addWorkbook() says NotInstalled
    std::vector<std::shared_ptr<FakeWorkbook>> workbooks;  // every workbook added, in order
    Close lastQuit = Close::Discard;

private:
    friend class FakeDocument;
    friend class FakeWorkbook;
    void check() const;
    std::vector<std::shared_ptr<FakeDocument>> docs_;
    std::weak_ptr<FakeDocument> active_;
    QString printer_;
    bool running_ = true;
    bool visible_ = false;
};

// A provider over FakeApplication: start() makes one when none runs.
class FakeProvider final : public Provider {
public:
    std::shared_ptr<Application> running() override;
    std::shared_ptr<Application> start() override;
    void shutdown() override;
    void setWindowArea(const QRect& area) override { windowArea = area; }

    std::shared_ptr<FakeApplication> app;  // the last started
    QRect windowArea;                      // as last set
    bool installed = true;                 // false: start() fails with NotInstalled
    int starts = 0;
};

// Installs a fresh FakeProvider as the process's provider for the life of the object.
class FakeOfficeScope {
public:
    FakeOfficeScope();
    ~FakeOfficeScope();
    FakeOfficeScope(const FakeOfficeScope&) = delete;
    FakeOfficeScope& operator=(const FakeOfficeScope&) = delete;
    FakeProvider& provider() { return *provider_; }

private:
    std::shared_ptr<FakeProvider> provider_;
};

}  // namespace office::testing
