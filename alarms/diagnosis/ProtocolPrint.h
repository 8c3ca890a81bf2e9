#pragma once

#include "alarms/diagnosis/ProtocolPreview.h"

namespace ProtocolPrint {

// PrintDiagnoseProtokoll: the protocol on the current printer, portrait, the
// same content as the preview (texts with tabs passed as they are). No
// printer: the printing layer's own message. A failure cancels the job and
// names the error (text 1201). True when the job was finished.
bool PrintDiagnoseProtokoll(const PreviewInput& input);

}  // namespace ProtocolPrint
