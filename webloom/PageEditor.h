#pragma once

#include <QMainWindow>

class PageView;
class QAction;
class QComboBox;
class QPlainTextEdit;
class QStackedWidget;
class QTextCharFormat;

// The page editor's window "ウェブルーム": a page written as rich text (headings, bold, italic, colour,
// lists, links, pictures, tables) or as its HTML source, and the commands Lumaro sends it.
class PageEditor : public QMainWindow {
    Q_OBJECT
public:
    // startHidden: started to work unseen; it then stays hidden when asked to come forward.
    explicit PageEditor(bool startHidden);

    // The commands; each leaves the source view first, so what was typed there counts.
    void insertText(const QString& text);
    void insertImageObject(const QString& keyword);
    void insertMediaObject(const QString& keyword);
    bool saveDocument(const QString& path);
    bool writeHtml(const QString& path);  // the page in Shift-JIS
    bool openDocument(const QString& path);
    void setQuestionnaireAddress(const QString& address);
    void comeForward();
    // The window system's id of this window; 0 when it was started hidden and shows none.
    quint64 windowId();

    QString pageHtml();  // the page as written

    PageView* page;
    QPlainTextEdit* source;
    QComboBox* headingBox;
    QAction* boldAction;
    QAction* italicAction;
    QAction* colorAction;
    QAction* bulletAction;
    QAction* numberAction;
    QAction* linkAction;
    QAction* imageAction;
    QAction* tableAction;
    QAction* sourceAction;

private:
    void buildToolBar();
    void showSource(bool on);
    void leaveSource();
    void setHeading(int level);
    void mergeFormat(const QTextCharFormat& format);
    void onColor();
    void onLink();
    void onImage();
    void onTable();
    void updateButtons();

    QStackedWidget* views_;
    QString questionnaireAddress_;
    bool startHidden_;
};
