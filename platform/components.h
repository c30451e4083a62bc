// The component model the library's forms are built from: components owned by components,
// controls placed in parent controls, forms, and the few control kinds the forms use. Each
// part has its own header (its contract at the top); this one brings them all in.
//
// Contract in short:
//  - Ownership, deletion and class names: platform/component.h.
//  - Peers, through which a window layer shows controls as real windows: platform/control.h.
//  - ShowModal and TOpenDialog::Execute run through replaceable runners, so that the window
//    layer shows real windows and native tests play the user: platform/form.h and
//    platform/fileDialogs.h.
#pragma once

#include "platform/component.h"
#include "platform/control.h"
#include "platform/fileDialogs.h"
#include "platform/form.h"
#include "platform/pageControl.h"
#include "platform/standardControls.h"
#include "platform/stringList.h"
