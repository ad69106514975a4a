#pragma once

#include <functional>
#include <memory>

class MailPreview;

// Makes lm_mailview's preview the one the content library opens.
void useMailPreview();

// A preview object of lm_mailview: the merged mail preview of the send set-ups and the send box.
std::unique_ptr<MailPreview> newMailPreview();

// The merged Word document preview (lm_docview) of the fax set-up and the send box.
namespace docpreview {

std::unique_ptr<MailPreview> create();
// Tests: while set, create() hands out the factory's objects.
void setFactory(std::function<std::unique_ptr<MailPreview>()> factory);

}  // namespace docpreview
