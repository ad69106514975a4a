#pragma once
// The word processor as the program drives it: one application per process, its documents, and what the
// program does to a document (type at the user's cursor, search and replace over every part of it, put
// files and pictures in, save, print, close). The same application writes workbooks: a new one, its
// first worksheet named and filled in blocks of typed cells, stored as an Excel 97-2003 file. Knows
// nothing of Lumaro.
//
// Every call may throw office::Error, which carries a number and a description.

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <vector>

namespace office {

// Numbers of the failures a caller tells apart.
enum ErrorNumber : int {
    NotRunning = 429,    // no application runs in this process
    NotInstalled = 432,  // the word processor is missing or cannot start
    NoDocument = 4248,   // the document was closed, or none is active
    Failed = 5000,       // anything else: the description says what
};

class Error : public std::runtime_error {
public:
    Error(int number, const QString& description)
        : std::runtime_error(description.toStdString()), number_(number), description_(description) {}
    int number() const { return number_; }
    QString description() const { return description_; }

private:
    int number_;
    QString description_;
};

// Search settings. Letters of other widths (full-width against half-width) never match each other.
struct Find {
    QString text;
    bool matchCase = false;
    bool regularExpression = false;  // ICU syntax, within one paragraph
};

// Which parts of a document a search or read covers.
enum class Stories {
    Body,  // the main text, its tables included
    All,   // the main text, headers and footers, text boxes and frames
};

enum class Close {
    Save,     // write the changes to the document's file first
    Discard,  // the file stays as it was
    AskUser,  // the word processor asks about unsaved changes where it can; otherwise the document stays open
};

class Document {
public:
    virtual ~Document() = default;

    // The folder and the file name; a document never saved has an empty folder.
    virtual QString path() const = 0;
    virtual QString name() const = 0;
    QString fullName() const { return path().isEmpty() ? name() : path() + QString(u'/') + name(); }
    // False once the document was closed, by the program or by the user.
    virtual bool isOpen() const = 0;
    virtual bool isModified() const = 0;

    // Types at the user's cursor in the document's window: a selection is replaced.
    virtual void typeText(const QString& text) = 0;
    // The text of each story, paragraphs joined by "\n", in document order.
    virtual QStringList texts(Stories stories) const = 0;

    // Each of these works on every place `find` matches in every story, and returns how many it changed.
    virtual int replaceAll(const Find& find, const QString& replacement) = 0;
    // Removes the found text; a place that ends its paragraph takes the paragraph end with it, so the
    // paragraph joins the next one (never a table or a frame that follows).
    virtual int removeJoiningParagraph(const Find& find) = 0;
    // Puts in a text file read in the given encoding ("windows-31j" for Shift-JIS).
    virtual int replaceWithTextFile(const Find& find, const QString& file, const QString& encoding) = 0;
    // An inline picture stored in the document (not linked to the file).
    virtual int replaceWithPicture(const Find& find, const QString& file) = 0;
    // The file's name, linked to the file.
    virtual int replaceWithFileLink(const Find& find, const QString& file) = 0;

    // Saves in place (an unnamed document cannot be saved in place: NoDocument).
    virtual void save() = 0;
    // Saves as a Word 97 document under `file`, which the document then is.
    virtual void saveAs(const QString& file) = 0;
    // Writes a PDF of the document; the document itself is unchanged.
    virtual void exportPdf(const QString& file) = 0;
    // Prints on the application's printer and returns once the job was handed to it. `title` names the job
    // in the print system's list (empty: the document's name).
    virtual void printOut(const QString& title) = 0;
    virtual void close(Close how) = 0;
};

// A new workbook of the application, never shown; its first worksheet is the one it writes. Nothing else
// reaches it: one let go while still open is closed.
class Workbook {
public:
    virtual ~Workbook() = default;

    // False once it was closed, or the application ended.
    virtual bool isOpen() const = 0;
    // Renames the first worksheet; a name the spreadsheet does not take ("", "a/b") is Failed.
    virtual void setSheetName(const QString& name) = 0;
    // Fills a block of the first worksheet whose top left cell is (row, column), both 0-based: one list of
    // values per worksheet row. Rows may differ in length: cells past the end of a shorter row stay as they
    // were. Each value makes its cell's type: an invalid QVariant or an empty QString leaves the cell empty,
    // a QString is text as it stands (never read as a number, date or formula: "0123", "1,234", "=1+1" stay
    // text), a bool a Boolean, a QDate a date (yyyy/mm/dd) and a QDateTime a date and time (yyyy/mm/dd
    // hh:mm:ss), any other number a number; any other value its text.
    virtual void setCells(int row, int column, const std::vector<QVariantList>& rows) = 0;
    // Stores it as an Excel 97-2003 workbook (.xls) under `file`, overwriting. `file` is only ever replaced by
    // a complete workbook: a failure (no such folder, no permission, a full disk, a sheet past 65,536 rows or
    // 256 columns, a text of more than 32,767 characters in a cell) is Failed and leaves it as it was.
    virtual void saveAs(const QString& file) = 0;
    // Closes it without storing anything more.
    virtual void close() = 0;
};

class Application {
public:
    virtual ~Application() = default;

    // False once it has quit, by the program or by the user.
    virtual bool isRunning() const = 0;
    virtual bool isVisible() const = 0;
    virtual void setVisible(bool visible) = 0;

    // The open documents, in the order they were opened.
    virtual std::vector<std::shared_ptr<Document>> documents() = 0;
    // Opens a file (macros never run); it becomes the active document. A file open already is that document.
    virtual std::shared_ptr<Document> open(const QString& file) = 0;
    // A new, empty document; it becomes the active one.
    virtual std::shared_ptr<Document> add() = 0;
    // The document the user works in; NoDocument when none is open.
    virtual std::shared_ptr<Document> activeDocument() = 0;
    // A new, empty workbook, not one of documents(); NotInstalled when the application has no
    // spreadsheet part.
    virtual std::shared_ptr<Workbook> addWorkbook() = 0;

    // The printer later prints go to; a name the print system does not know is refused (Failed).
    virtual void setActivePrinter(const QString& printer) = 0;
    virtual QString activePrinter() const = 0;

    // Ends the application. AskUser: the word processor asks about unsaved documents (and stays when the
    // user cancels); otherwise unsaved changes are dropped.
    virtual void quit(Close how) = 0;
};

// Where applications come from. The program uses the installed word processor; tests put in their own.
class Provider {
public:
    virtual ~Provider() = default;
    // The application this process runs, or NotRunning.
    virtual std::shared_ptr<Application> running() = 0;
    // Starts one (invisible) when none runs, else returns the running one; NotInstalled when it cannot.
    virtual std::shared_ptr<Application> start() = 0;
    // Ends what runs, without questions: the program's end.
    virtual void shutdown() = 0;
    // Where the documents' windows stand while they show, so that the program's own windows beside them
    // stay in view: not maximised, the inside of each window (the window manager's frame comes around it)
    // on area, in screen pixels. An empty area leaves them where the word processor puts them. Kept for
    // later starts; the windows showing now move at once.
    virtual void setWindowArea(const QRect& area) { (void)area; }
};

// The provider of this process: the one set, else the installed word processor (loaded on first use),
// else one whose start() says NotInstalled.
Provider& provider();
void setProvider(std::shared_ptr<Provider> provider);
// The program's end: ends the word processor of this process, if one was ever asked for.
void shutdown();

// Shortcuts.
inline std::shared_ptr<Application> running() { return provider().running(); }
inline std::shared_ptr<Application> start() { return provider().start(); }
inline void setWindowArea(const QRect& area) { provider().setWindowArea(area); }

}  // namespace office
