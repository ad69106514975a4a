/*
 * Exports the editor bridge's C functions on top of editorprocess. OpenWebloom starts the editor
 * and sends Show once it is ready. CloseWebloom sends Close and only then has editorprocess forget
 * the process. Each data command passes its text through command, which returns 0 for a null text
 * without sending anything.
 */
#include "webloomlib/webloomlib.h"

#include "webloomlib/Channel.h"
#include "webloomlib/EditorProcess.h"

#include <string_view>

using namespace webloomchannel;

namespace {

int command(Code code, const char* text) {
    // No text is not a text: only the two commands without data send none.
    if (!text) return 0;
    return editorprocess::send(code, text) ? 1 : 0;
}

}  // namespace

extern "C" {

int OpenWebloom(const char* mode) {
    // Only the exact text HIDE starts the editor hidden; a null mode or any other text starts it
    // shown.
    const bool hidden = mode && std::string_view(mode) == "HIDE";
    const bool ready = editorprocess::start(hidden);
    if (ready) editorprocess::send(Show, nullptr);
    return ready ? 1 : 0;
}

int CloseWebloom() {
    if (!editorprocess::send(Close, nullptr)) return 0;
    editorprocess::forgetAfterClose();
    return 1;
}

int OpenWlmFile(const char* path) { return command(OpenDocument, path); }
int SaveWlmFile(const char* path) { return command(SaveDocument, path); }
int OutputHtml(const char* path) { return command(WriteHtml, path); }
int InsertText(const char* text) { return command(Code::InsertText, text); }
int InsertObjImage(const char* text) { return command(InsertImage, text); }
int InsertObjMultiMedia(const char* text) { return command(InsertMedia, text); }
int SetCgiAddress(const char* address) { return command(QuestionnaireAddress, address); }
unsigned long long WebloomWindow() { return editorprocess::window(); }
}
