/*
 * Provides the process-wide holder and lists its field for reflection.
 */
#include "GameMetaSystem/SaveMeta.h"

#include "platform/ProcessContext.h"

namespace skirmish {

SKIRMISH_FIELDS(SaveMeta, Meta)

SaveMeta& SaveMeta::Instance() { return ProcessContext::Get<SaveMeta>(); }

}  // namespace skirmish
