#pragma once

// Makes lm_mailview's preview the one the content library opens.
void useMailPreview();
