// TextUnits: code-page-aware strings, UTF conversions, mapping fixes,
// normalization, character properties. The chief header; include this one.
#pragma once

#include "textunits/ccs.h"
#include "textunits/char_properties.h"
#include "textunits/charsets.h"
#include "textunits/conversion_service.h"
#include "textunits/conversions.h"
#include "textunits/defaults.h"
#include "textunits/element.h"
#include "textunits/element_index.h"
#include "textunits/html.h"
#include "textunits/mapping_fix.h"
#include "textunits/normalization.h"
#include "textunits/string_ops.h"
#include "textunits/types.h"
#include "textunits/utf16.h"
#include "textunits/width.h"
