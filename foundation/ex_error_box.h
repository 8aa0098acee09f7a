#pragma once
// The box in which the foundation reports misuse and failed assertions: on the desktop, owned by the
// desktop, application-modal, movable, one OK button, information icon, window identifier 20.
// Its answer is of no interest.
void ExShowErrorBox(const char* caption, const char* text);
