#pragma once
// The whole document model in one include.

#include "support/xml/dom_character_data.h"
#include "support/xml/dom_document.h"
#include "support/xml/dom_element.h"
#include "support/xml/dom_exception.h"
#include "support/xml/dom_node.h"
