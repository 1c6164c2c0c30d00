// What each statement and connection attribute is, for the plug-in: an integer passed by value
// (and its width), a string, a target whose buffer the plug-in holds, an address the driver
// answers but the program may not set, or refused. The driver never sees an attribute this table
// does not name, nor a number where it expects an address.
#pragma once

#include "binding/odbc_integer.h"
#include "binding/single_answer.h"
#include "hostapi/odbc.h"

struct AttributeForm {
  enum Kind : int32_t {
    kRefused,      // unknown to the plug-in: neither set nor asked
    kNumber,       // an integer of `layout`, by value
    kString,       // characters, by the buffer's address
    kTarget,       // a buffer the plug-in holds (statements only); its address is answered
    kAddressOnly,  // an address the plug-in cannot give (a descriptor handle, an offset pointer,
                   // a window): answered as a number, never set
  };
  Kind kind = kRefused;
  OdbcInteger layout{};
  // Numbers only: the one value a setter may pass (the column-wise bind types), else any.
  bool onlyZero = false;
};

AttributeForm StatementAttributeForm(SQLINTEGER attribute);
AttributeForm ConnectionAttributeForm(SQLINTEGER attribute);

// The row-set sizes a statement's fetches and positioning use, whichever attribute set them.
bool IsRowSetSize(SQLINTEGER attribute);

// How a getter reads the attribute's answer (not for a refused one).
AnswerForm AnswerFormOf(AttributeForm form);
