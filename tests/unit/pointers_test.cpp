/*
 * Checks how the bridge interprets host pointers: their kind, the table and field they name, the
 * variable they designate, and how a pointer parameter is found. Pointers are built with the
 * host's makers, some are then altered by hand, and the results are compared with the host's
 * variable store and its list of service calls. Database mode matters for parameters, since a
 * compiled database passes a record with a handle where an interpreted one passes the pointer
 * itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arrays.h"
#include "bridge_fixture.h"
#include "hostapi/arrays.h"
#include "hostapi/pointers.h"
#include "pointers.h"
#include "values.h"
#include "variable_store.h"

using PointerBridge = BridgeTest;

TEST_F(PointerBridge, KindsFollowTheClassByteAndTheFieldNumber) {
  // The class byte must win here: a variable pointer stays a variable even when the bytes read as
  // a field number are not zero.
  PointerBlock variableWithFieldBytes = host::VariablePointer("v");
  variableWithFieldBytes.u.tableField.field = 7;
  PointerBlock otherClassTable = host::TablePointer(2);
  // With a class byte of 5, the field number alone decides: 0 makes it a table pointer, 3 a field
  // pointer.
  otherClassTable.pointerClass = 5;
  PointerBlock otherClassField = host::FieldPointer(2, 3);
  otherClassField.pointerClass = 5;
  const PointerBlock pointers[] = {
      host::VariablePointer("total"), host::InterprocessPointer("shared"),
      host::VariablePointer("list", 4), variableWithFieldBytes,
      host::TablePointer(2),          host::FieldPointer(2, 7),
      otherClassTable,                otherClassField,
  };
  const int32_t kinds[] = {kPointerVariable, kPointerVariable, kPointerVariable, kPointerVariable,
                           kPointerTable,    kPointerField,    kPointerTable,    kPointerField};
  for (std::size_t i = 0; i < sizeof kinds / sizeof kinds[0]; ++i)
    EXPECT_EQ(PA_GetPointerKind(&pointers[i]), kinds[i]) << i;
  EXPECT_EQ(PA_GetPointerKind(nullptr), kPointerNone);
}

TEST_F(PointerBridge, TableAndFieldNumbersAreDecodedOnlyFromATableOrFieldPointer) {
  const struct {
    PointerBlock pointer;
    int16_t table, field;
  } cases[] = {
      {host::FieldPointer(2, 3), 2, 3},
      {host::TablePointer(4), 4, 0},
      {host::VariablePointer("abcdef"), 0, 0},
  };
  for (const auto& c : cases) {
    // Starting from -9 shows that both outputs are written, even when the answer is 0.
    int16_t table = -9, field = -9;
    PA_GetPointerTableField(&c.pointer, &table, &field);
    EXPECT_EQ(table, c.table);
    EXPECT_EQ(field, c.field);
  }
  int16_t table = -9, field = -9;
  PA_GetPointerTableField(nullptr, &table, &field);
  EXPECT_EQ(table + field, 0);
  // Either output may be left out by passing null; the other is still filled.
  const PointerBlock pointer = host::FieldPointer(2, 3);
  PA_GetPointerTableField(&pointer, nullptr, &field);
  EXPECT_EQ(field, 3);
}

TEST_F(PointerBridge, AVariablePointerReadsTheVariableWithTheSelectorOfItsScope) {
  // The same name in both scopes, so that the wrong selector shows.
  Host().Variables().Set("counter", host::LongintValue(1));
  Host().Variables().Set("counter", host::LongintValue(2), true);
  const struct {
    PointerBlock pointer;
    int32_t selector, value;
  } cases[] = {
      {host::VariablePointer("counter"), kSelReadVariable, 1},
      {host::InterprocessPointer("counter"), kSelReadInterprocess, 2},
  };
  for (const auto& c : cases) {
    // Cleared on each pass, so that the list compared below holds this read alone.
    Host().ClearCalls();
    int32_t index = 99;
    const PA_Variable value = PA_GetPointerVariable(&c.pointer, &index);
    EXPECT_EQ(Host().Calls(), std::vector<int32_t>{c.selector});
    EXPECT_EQ(host::LongintOf(value), c.value);
    EXPECT_EQ(index, host::kWholeVariable);
    EXPECT_EQ(sErrorCode, 0);
  }

  // An element pointer designates the whole array and reports its index.
  Host().Variables().Set("list", host::ArrayOf<int32_t>(Handles(), kindArrayLongint, {0, 5, 6}));
  const PointerBlock element = host::VariablePointer("list", 2);
  int32_t index = 0;
  const PA_Variable list = PA_GetPointerVariable(&element, &index);
  EXPECT_EQ(list.kind, kindArrayLongint);
  EXPECT_EQ(PA_GetArrayNbElements(list), 2);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(PA_GetPointerVariable(&element, nullptr).kind, kindArrayLongint);

  // A compiled database's pointer lies in an unlocked block, which may move during the read.
  const PA_Handle held = Handles().NewFrom(std::string(reinterpret_cast<const char*>(&element), sizeof element));
  const host::ServiceHandler read = Host().Service(kSelReadVariable);
  // Growing and shrinking the block inside the service gives it the chance to move before the real
  // read goes on. The address passed below was taken from the handle beforehand, so the bridge
  // cannot rely on it once the host has been called.
  Host().Register(kSelReadVariable, [&](HostCallBlock& b) {
    Handles().SetSize(held, static_cast<int32_t>(sizeof element) + 1);
    Handles().SetSize(held, static_cast<int32_t>(sizeof element));
    read(b);
  });
  index = 0;
  EXPECT_EQ(PA_GetPointerVariable(reinterpret_cast<PointerBlock*>(*held), &index).kind, kindArrayLongint);
  EXPECT_EQ(index, 2);
  Handles().Dispose(held);
}

TEST_F(PointerBridge, TheNameGoesToTheHostExactlyAsThePointerHoldsIt) {
  // Not converted: "Größe" reaches the host in the pointer's own Mac Roman bytes.
  Host().Variables().Set("Größe", host::RealValue(1.5));
  const PointerBlock accented = host::VariablePointer("Größe");
  EXPECT_EQ(host::RealOf(PA_GetPointerVariable(&accented, nullptr)), 1.5);

  // No prefix removed: "<>x" in an ordinary pointer is a process variable of that name.
  const PointerBlock prefixed = host::VariablePointer("<>x");
  // No such variable was set, and none is needed: the test looks only at the name and the selector
  // that reached the host.
  Host().ClearCalls();
  PA_GetPointerVariable(&prefixed, nullptr);
  EXPECT_EQ(Host().Variables().LastName(), "<>x");
  EXPECT_EQ(Host().Calls(), std::vector<int32_t>{kSelReadVariable});

  // A length byte beyond the pointer's 31 characters is not followed out of the pointer.
  PointerBlock overlong = host::VariablePointer(std::string(31, 'n'));
  // The first byte of the name is its length. Claiming 200 must still give the 31 characters the
  // pointer can hold.
  overlong.u.name[0] = 200;
  PA_GetPointerVariable(&overlong, nullptr);
  EXPECT_EQ(Host().Variables().LastName(), std::string(31, 'n'));
}

TEST_F(PointerBridge, APointerToNoVariableGivesAnUndefinedValueWithoutAskingTheHost) {
  const PointerBlock field = host::FieldPointer(1, 2);
  // The cast gives both list elements the same type, without which the loop's list could not be
  // deduced.
  for (const PointerBlock* pointer : {&field, static_cast<const PointerBlock*>(nullptr)}) {
    // An old error and an old index are planted first, to show that this path clears both even
    // though it makes no host call.
    sErrorCode = 12;
    int32_t index = 99;
    Host().ClearCalls();
    EXPECT_EQ(PA_GetPointerVariable(pointer, &index).kind, kindUndefined);
    EXPECT_TRUE(Host().Calls().empty());
    EXPECT_EQ(sErrorCode, 0);
    EXPECT_EQ(index, 0);
  }
}

TEST_F(PointerBridge, PointerParametersAreFoundInBothDatabaseModes) {
  const PointerBlock pointer = host::FieldPointer(6, 9);
  int32_t result = 0;
  for (bool compiled : {false, true}) {
    // Set before the parameters are made, since the form of their entries depends on the mode.
    Host().Variables().SetCompiled(compiled);
    host::PointerParameter given(Host(), &pointer);
    host::PointerParameter nil(Host(), nullptr);
    // The list counts from 0 and parameter numbers from 1, so the pointer is parameter 1 and the
    // nil one parameter 2.
    void* entries[] = {given.Entry(), nil.Entry()};
    PluginBlock block{entries, &result, nullptr};

    PointerBlock* found = PA_GetPointerParameter(&block, 1);
    ASSERT_NE(found, nullptr) << compiled;
    EXPECT_EQ(std::memcmp(found, &pointer, sizeof pointer), 0) << compiled;
    // Interpreted, the entry itself; compiled, the block of the record's handle.
    const PA_Handle held = given.Record().u.pointer;
    void* expected = compiled ? static_cast<void*>(*held) : given.Entry();
    EXPECT_EQ(static_cast<void*>(found), expected) << compiled;
    EXPECT_EQ(PA_GetPointerKind(found), kPointerField);
    EXPECT_EQ(PA_GetPointerParameter(&block, 2), nullptr) << compiled;
  }
}

TEST_F(PointerBridge, ACompiledParameterThatHoldsNoPointerGivesNull) {
  Host().Variables().SetCompiled(true);
  const PointerBlock pointer = host::VariablePointer("v");
  host::PointerParameter parameter(Host(), &pointer);
  int32_t result = 0;
  void* entries[] = {parameter.Entry()};
  PluginBlock block{entries, &result, nullptr};
  // Establishes that the record is readable as a pointer, so that the null below can come only
  // from the changed kind.
  ASSERT_NE(PA_GetPointerParameter(&block, 1), nullptr);
  // The same record as another kind of value: no pointer, whatever its bytes hold.
  parameter.Record().kind = kindLongint;
  EXPECT_EQ(PA_GetPointerParameter(&block, 1), nullptr);
}
