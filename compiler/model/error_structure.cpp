/*
 * Delivers diagnostics to a callback and supplies the message texts for them. Four constant tables
 * hold the texts, one each for driver messages, compiler errors, compiler hints and linker
 * messages, and a lookup function per table turns a number into a format text or nullptr. The
 * lookups only return the format with its "%s" places open, while PostErrorStructure takes a
 * finished text, so a caller fills the format between the two steps. The tables never change and
 * the functions keep no state, so lookups may come in any order.
 */
#include "compiler/model/error_structure.h"

#include <iterator>

#include "platform/paths.h"

namespace qb {

// Packs one message into a TErrorStructure and passes it on before returning; nothing is queued or
// stored here. Number, kind, line and column go through unchecked, and the text is taken as final:
// no catalogue is consulted and no "%s" is replaced. The two strings come in by value, so a caller
// that passes temporaries or moved strings pays for no further copy on the way into the record.
void PostErrorStructure(const TMessageCallback& callback, int32_t number, uint8_t kind,
                        int32_t line, int32_t column, std::string fileName,
                        std::string text) {
  // Without a callback the message is dropped silently and no record is built. This lets code
  // report messages without first asking whether somebody listens, but it also means that a caller
  // cannot learn from this function whether a message was delivered.
  if (!callback) return;
  // The callback receives the only pointer to the new record, as a temporary. A callback that
  // wants the message after it returns has to take the pointer over; otherwise the record is
  // destroyed when this statement ends. fileName and text are moved from, so neither may be used
  // after this point.
  callback(std::make_unique<TErrorStructure>(number, kind, line, column,
                                             std::move(fileName), std::move(text)));
}

namespace {

// Entries that hold no text are nullptr.
const char* const kDriverCatalogue[] = {
    "Syntax Error: expected '%s',  but '%s' found",  // 0
    "Array element cannot be function",  // 1
    "Function cannot return array",  // 2
    "Inconsistent storage class",  // 3
    "%s",  // 4
    "Inconsistent type",  // 5
    "'%s' tag redefined '%s'",  // 6
    "Illegal typecast '%s' '%s'",  // 7
    "'%s' is not a valid identifier",  // 8
    "Invalid statement",  // 9
    "Constant expression required",  // 10
    "'%s' '%s'",  // 11
    "Internal error '%s'",  // 12
    "Too many actual parameters",  // 13
    "Not enough parameters",  // 14
    "Invalid expresion",  // 15
    "Identifier expected, but '%s' found",  // 16
    "Operator '%s' not applicable to this operands '%s'",  // 17
    "Assigning to non-lvalue '%s'",  // 18
    "Cannot cast '%s' to '%s'",  // 19
    "Cannot assign '%s' to '%s'",  // 20
    "lvalue required",  // 21
    "Pointer required",  // 22
    "Argument is out of range",  // 23
    "Undeclared identifier '%s' in expression",  // 24
    "Too many initializers",  // 25
    "Cannot establish this baud rate at %s MHz clock",  // 26
    "Stack overflow",  // 27
    "Invalid operator '%s'",  // 28
    "',' is not allowed before 'else'",  // 29
    "Expected variable but constant '%s' found",  // 30
    "Expected constant but '%s' found",  // 31
    "Expected '=' but '%s' found",  // 32
    "'%s' cannot be used outside a loop",  // 33
    "Unknown type '%s'",  // 34
    "Variable '%s' is redeclared",  // 35
    "Undeclared identifier '%s'",  // 36
    nullptr,  // 37
    "'%s' has already been declared '%s'",  // 38
    "Type mismatch: expected '%s', but '%s' found",  // 39
    "File '%s' not found",  // 40
    "There is not enough RAM space for all variables",  // 41
    "There is not enough ROM space",  // 42
    "Invalid type in Array",  // 43
    "Division by zero",  // 44
    "Incompatible types: ",  // 45
    "Too many characters.",  // 46
    "'uses' is not allowed after here.",  // 47
    "Assembler instruction '%s' was not found.",  // 48
    "project name must be specified",  // 49
    "Unknown commmand line Option: '%s'",  // 50
    "File exstension missing: '%s'",  // 51
    "Illegal file type: '%s'",  // 52
    "Bad FO argument: '%s'",  // 53
    "preprocessor exited with error code '%s'",  // 54
    "redefinition of '%s' already defined in '%s'",  // 55
    "main function is not defined",  // 56
    "system routine not found for initialization of: '%s'",  // 57
    "Bad agregate definition '%s'",  // 58
    "unresolved extern '%s'",  // 59
    "Bad function absolute address '%s'",  // 60
    "Not enough RAM '%s'",  // 61
    "Bad absolute address '%s'",  // 62
    "Recursion or cross-calling of '%s'",  // 63
    "no files specifed",  // 64
    "device parameter missing (for example -PAT82...)",  // 65
    nullptr,  // 66
    "invalid parameter string",  // 67
    "project name must be set",  // 68
    "Specifier needed",  // 69
    "'%s' not found %s",  // 70
    "index out of bounds",  // 71
    "array dimension must be greater then 0",  // 72
    "const expression expected",  // 73
    "integer const expected",  // 74
    "recusion in definition",  // 75
    "array corupted",  // 76
    "Arguments cannot be of void type",  // 77
    "Arguments cannot have explicit memory specificator",  // 78
    "Bad storage class",  // 79
    "pointer to function required",  // 80
    "function required",  // 81
    "illegal pointer conversion to double",  // 82
    "Integer type needed",  // 83
    "members can not have memory specifier",  // 84
    "too many initializers",  // 85
    "too many initializers of subaggregate",  // 86
    "already used '%s'",  // 87
    "Illegal expression with void",  // 88
    "Address must be greater than 0",  // 89
    "'%s' Identifier redefined",  // 90
    "user abort",  // 91
    "Exp must be greater then 0",  // 92
    "Invalid declarator expected'(' or identifier",  // 93
    "typdef name redefined: '%s'",  // 94
    "Declarator error",  // 95
    "Specifer/qualifier list expected",  // 96
    "'%s' already used",  // 97
    "ILevel can be used only with interrupt service routines",  // 98
    "; expected but '%s' found",  // 99
    "expected '{'",  // 100
    "'%s' Identifier redefined",  // 101
    "'(' expected but '%s' found",  // 102
    "')' expected but '%s' found",  // 103
    "'case' out of switch",  // 104
    "':' expected but '%s' found",  // 105
    "'default' label out of switch",  // 106
    "switch expression must evaluate to integral type",  // 107
    "while expected but '%s' found",  // 108
    "void func cannot return values",  // 109
    "'continue' outside of loop",  // 110
    "Unreachable code",  // 111
    "label redefined",  // 112
    "void type in expression",  // 113
    "Too many chars",  // 114
    "unresolved type",  // 115
    "arrays of objects containing zero-size arrays are illegal",  // 116
    "invalid enumerator",  // 117
    "ILevel can be used only with interrupt service routines",  // 118
    "ILevel value must be integral constant",  // 119
    "ILevel out of range '0..4'",  // 120
    "'}' expected '%s' found",  // 121
    "')' expected but '%s' found",  // 122
    "'break' outside of loop or switch",  // 123
    "Empty char",  // 124
    "nonexistent field '%s'",  // 125
    "Illegal char representation: '%s'",  // 126
    "initializer syntax error: multidimension array missing subscript",  // 127
    "too many initializers of subaggregate",  // 128
    "at least one Search Path must be specified",  // 129
    "not enough RAM for call satck",  // 130
    nullptr,  // 131
    "",  // 132
    "Compilation Started",  // 133
    "Compiled Successfully",  // 134
    "",  // 135
    "Project Linked Successfully",  // 136
    "All files Preprocessed in %s ms",  // 137
    "Unit Compiled in %s ms",  // 138
    "All files Compiled in %s ms",  // 139
    "Linked in %s ms",  // 140
    "Project '%s' completed: %s ms",  // 141
    "Bad or missing fosc parameter. Default value 8MHz used",  // 142
    "Specified search path does not exist: '%s'",  // 143
    "Specified include path does not exist: '%s'",  // 144
    "result is not defined in function: '%s'",  // 145
    "initialization of extern object '%s'",  // 146
    "suspicious pointer conversion",  // 147
    "implicit conversion of pointer to int",  // 148
    "unknown pragma line ignored: '%s'",  // 149
    "implicit conversion of int to ptr",  // 150
    "Generated baud rate is %s bps (error = %s percent)",  // 151
    "unknown memmory model '%s' small memory model used instead",  // 152
    "Unsuccessful linking '%s'",  // 153
    "Time too small, no code generated",  // 154
    "Available RAM: %s [bytes], Available ROM: %s [bytes]",  // 155
    "Asm instruction \"%s\" is not supported for %s",  // 156
    "Bad BOOTSZ argument: '%s'",  // 157
    "Bad HEAP argument: '%s'",  // 158
};

// Compiler error texts. Codes start at 1, so the text of a code stands one place before it: code
// 18, "Not enough ROM", is element 17. The place in the table is the code, so a new text belongs
// at the end; inserting or removing one in the middle would give every later error another text.
// Some texts occur twice, such as codes 2 and 37, and each has to stay to keep its code. Code 73
// is a bare "%s" and passes a ready text through.
const char* const kCompErrCatalogue[] = {
    "\"%s\" is not valid identifier",  // 1
    "Unknown type \"%s\"",  // 2
    "Identifier \"%s\" was not declared",  // 3
    "Syntax error: Expected \"%s\" but \"%s\" found",  // 4
    "Argument is out of range \"%s\"",  // 5
    "Syntax error in additive expression",  // 6
    "File \"%s\" not found",  // 7
    "Invalid command \"%s\"",  // 8
    "Not enough parameters",  // 9
    "Too many parameters",  // 10
    "Too many characters",  // 11
    "Actual and formal parameters must be identical",  // 12
    "Invalid ASM instruction: \"%s\"",  // 13
    "Identifier \"%s\" has been already declared in \"%s\"",  // 14
    "Syntax error in multiplicative expression",  // 15
    "Definition file for \"%s\" is corrupted",  // 16
    "ORG directive is currently supported for interrupts only",  // 17
    "Not enough ROM",  // 18
    "Not enough RAM",  // 19
    "External procedure \"%s\" used in \"%s\" was not found",  // 20
    "Internal error: \"%s\"",  // 21
    "Unit cannot recursively use itself",  // 22
    "\"%s\" cannot be used out of loop",  // 23
    "Actual and formal parameters do not match (\"%s\" to \"%s\")",  // 24
    "Constant cannot be assigned to",  // 25
    "Constant array must be declared as global",  // 26
    "Incompatible types (\"%s\" to \"%s\")",  // 27
    "Too many characters (\"%s\")",  // 28
    "Soft_Uart cannot be initialized with selected baud rate/device clock",  // 29
    "Main label cannot be used in modules",  // 30
    "Break/Continue cannot be used out of loop",  // 31
    "Preprocessor Error: \"%s\"",  // 32
    "Expression is too complicated",  // 33
    "Duplicated label \"%s\"",  // 34
    "Complex type cannot be declared here",  // 35
    "Record is empty",  // 36
    "Unknown type \"%s\"",  // 37
    "File not found \"%s\"",  // 38
    "Constant argument cannot be passed by reference",  // 39
    "Pointer argument cannot be passed by reference",  // 40
    "Operator \"%s\" not applicable to these operands \"%s\"",  // 41
    "Exit cannot be called from the main block",  // 42
    "Complex type parameter must be passed by reference",  // 43
    "Error occured while compiling \"%s\"",  // 44
    "Recursive types are not allowed",  // 45
    "Adding strings is not allowed, use \"strcat\" procedure instead",  // 46
    "Cannot declare pointer to array, use pointer to structure which has array field",  // 47
    "Return value of the function \"%s\" is not defined",  // 48
    "Assignment to for loop variable is not allowed",  // 49
    "\"%s\" is allowed only in the main program",  // 50
    "Start address of \"%s\" has already been defined",  // 51
    "Simple type constant cannot have fixed address",  // 52
    "Invalid date/time format",  // 53
    "Invalid operator \"%s\"",  // 54
    "File \"%s\" is not accessible",  // 55
    "Forward routine \"%s\" is missing implementation",  // 56
    "\";\" is not allowed before \"else\"",  // 57
    "Not enough elements: expected %s, but %s elements found",  // 58
    "Too many elements: expected %s elements",  // 59
    "\"external\" is allowed for global declarations only",  // 60
    "Destination size (%s) does not match source size (%s)",  // 61
    "Routine prototype is different from previous declaration",  // 62
    "Division by zero",  // 63
    "Uart module cannot be initialized with selected baud rate/device clock",  // 64
    "%s cannot be of %s type",  // 65
    "Array of %s can not be declared",  // 66
    "Incomplete declaration: %s",  // 67
    "Recursive build of units is not allowed (\"%s\")",  // 68
    "Object must be smaller than 64kb in size: \"%s\"",  // 69
    "Index out of bounds",  // 70
    "With statment cannot be used with this argument \"%s\"",  // 71
    "Reset directive not available for this MCU",  // 72
    "%s",  // 73
    "Invalid org address: %s (must be even)",  // 74
    "Operator \"%s\" is not applicable to operand \"%s\"",  // 75
    "String dimension must be greater than zero",  // 76
    "Inconsistent type",  // 77
    "Illegal typecast: %s",  // 78
    "Asm instruction \"%s\" is not supported for %s",  // 79
    "Variable \"%s\" is larger than 80 bytes, use ldm specifier.",  // 80
};

// Hint and warning texts of the compiler, with codes from 1 as for the errors. Each text begins
// with its own severity word, "Hint: " or "Warning: ", and the two are mixed, so a code range says
// nothing about severity: 1 is a hint, 2 and 3 are warnings, 4 is a hint again. Codes 20 and 21
// carry a free text under either word. Mind the order of the arguments: hint 16 names the source
// size first and the destination size second, while compiler error 61 names the destination first.
const char* const kCompHintCatalogue[] = {
    "Hint: Variable \"%s\" has been declared, but not used",  // 1
    "Warning: Variable \"%s\" is not initialized",  // 2
    "Warning: Return value of the function \"%s\" is not defined",  // 3
    "Hint: Constant \"%s\" has been declared, but not used",  // 4
    "Warning: Identifier \"%s\" overrides declaration in unit \"%s\"",  // 5
    "Warning: Generated baud rate is %s bps (error = %s percent)",  // 6
    "Warning: Result size may exceed destination array size",  // 7
    "Warning: Infinite loop",  // 8
    "Warning: Implicit typecast performed from \"%s\" to \"%s\"",  // 9
    "Hint: Unit \"%s\" has been recompiled",  // 10
    "Hint: Variable \"%s\" has been eliminated by optimizer",  // 11
    "Warning: Implicit typecast of integral value to pointer",  // 12
    "Warning: Library \"%s\" was not found in search path",  // 13
    "Warning: Interrupt context saving has been turned off",  // 14
    "Hint: Compiling unit \"%s\"",  // 15
    "Warning: Source size (%s) does not match destination size (%s)",  // 16
    "Warning: Aggregate padded with zeros (%s) in order to match declared size (%s)",  // 17
    "Warning: Suspicious pointer conversion",  // 18
    "Warning: Source size may exceed destination size",  // 19
    "Warning: %s",  // 20
    "Hint: %s",  // 21
    "Warning: Value of Time argument is too small, no code generated",  // 22
};

// Linker texts, numbered from 0 like the driver's, but the two numberings are not interchangeable.
// They cover the same subjects up to 55; there the linker has an extra text, so "main function is
// not defined" is 57 here and 56 for the driver, and further additions widen the gap. Even below
// 56 the number of arguments can differ: 23, 40, 42 and 45 each take more here than in the driver
// table. The nullptr entries at 37, 68 and 134 hold no text but keep the numbers after them in
// place.
const char* const kLinkerCatalogue[] = {
    "Syntax Error: '%s' expected,  but '%s' found",  // 0
    "Array element cannot be function",  // 1
    "Function cannot return array",  // 2
    "Inconsistent storage class",  // 3
    "%s",  // 4
    "Inconsistent type",  // 5
    "'%s' tag redefined '%s'",  // 6
    "Illegal typecast '%s' '%s'",  // 7
    "'%s' is not valid identifier",  // 8
    "Invalid statement",  // 9
    "Constant expression required",  // 10
    "'%s' '%s'",  // 11
    "Internal error '%s'",  // 12
    "Too many actual parameters",  // 13
    "Not enough parameters",  // 14
    "Invalid expression",  // 15
    "Identifier expected, but '%s' found",  // 16
    "Operator '%s' is not applicable to these operands '%s'",  // 17
    "Assigning to non-lvalue '%s'",  // 18
    "Cannot cast '%s' to '%s'",  // 19
    "Cannot assign '%s' to '%s'",  // 20
    "Lvalue required",  // 21
    "Pointer required",  // 22
    "Argument is out of range %s",  // 23
    "Undeclared identifier '%s' in expression",  // 24
    "Too many initializers",  // 25
    "Cannot establish this baud rate at %s MHz clock",  // 26
    "Stack overflow",  // 27
    "Invalid operator '%s'",  // 28
    "',' is not allowed before 'else'",  // 29
    "Expected variable, but constant '%s' found",  // 30
    "Expected constant, but '%s' found",  // 31
    "Expected '=', but '%s' found",  // 32
    "'%s' cannot be used outside a loop",  // 33
    "Unknown type '%s'",  // 34
    "Variable '%s' is redeclared",  // 35
    "Undeclared identifier '%s'",  // 36
    nullptr,  // 37
    "'%s' has already been declared '%s'",  // 38
    "Type mismatch: expected '%s', but '%s' found",  // 39
    "File '%s' not found %s",  // 40
    "There is not enough RAM space for all variables",  // 41
    "There is not enough ROM space %s",  // 42
    "Invalid type in Array",  // 43
    "Division by zero",  // 44
    "Incompatible types: %s %s",  // 45
    "Too many characters.",  // 46
    "'uses' is not allowed after here.",  // 47
    "Assembler instruction '%s' was not found.",  // 48
    "project name must be specified",  // 49
    "Unknown command line Option: '%s'",  // 50
    "File extension missing: '%s'",  // 51
    "Illegal file type: '%s'",  // 52
    "Bad FO argument: '%s'",  // 53
    "Preprocessor exited with error code '%s'",  // 54
    "Redefinition of '%s' already defined in '%s'",  // 55
    "ICD not supported for %s",  // 56
    "main function is not defined",  // 57
    "System routine is not found for initialization of: '%s'",  // 58
    "Bad agregate definition '%s'",  // 59
    "Unresolved extern '%s'",  // 60
    "Bad function absolute address '%s'",  // 61
    "Not enough RAM '%s'",  // 62
    "Bad absolute address '%s'",  // 63
    "Recursion or cross-calling of '%s'",  // 64
    "Reentrancy is not allowed: function '%s' called from two threads",  // 65
    "no files specified",  // 66
    "Device parameter missing (for example -PAT82...)",  // 67
    nullptr,  // 68
    "Invalid parameter string",  // 69
    "Project name must be set",  // 70
    "Specifier needed",  // 71
    "'%s' not found %s",  // 72
    "Index out of bounds",  // 73
    "Array dimension must be greater than 0",  // 74
    "Const expression expected",  // 75
    "Integer const expected",  // 76
    "Recursion in definition",  // 77
    "Array corrupted",  // 78
    "Arguments cannot be of void type",  // 79
    "Arguments cannot have explicit memory specificator",  // 80
    "Bad storage class",  // 81
    "Pointer to function required",  // 82
    "Function required",  // 83
    "Illegal pointer conversion",  // 84
    "Integer type needed",  // 85
    "Members cannot have memory specifier",  // 86
    "Members cannot be of bit or sbit type",  // 87
    "Too many initializers",  // 88
    "Too many initializers of subaggregate",  // 89
    "Already used '%s'",  // 90
    "Illegal expression with void",  // 91
    "Address must be greater than 0 %s",  // 92
    "'%s' Identifier redefined",  // 93
    "User abort",  // 94
    "Expression must be greater than 0",  // 95
    "Invalid declarator expected'(' or identifier",  // 96
    "typdef name redefined: '%s'",  // 97
    "Declarator error",  // 98
    "Specifer/qualifier list expected",  // 99
    "'%s' already used",  // 100
    "ILevel can be used only with interrupt service routines",  // 101
    "; expected, but '%s' found",  // 102
    "Expected '{'",  // 103
    "'%s' Identifier redefined",  // 104
    "'(' expected, but '%s' found",  // 105
    "')' expected, but '%s' found",  // 106
    "'case' out of switch",  // 107
    "':' expected, but '%s' found",  // 108
    "'default' label out of switch",  // 109
    "switch expression must evaluate to integral type",  // 110
    "while expected, but '%s' found",  // 111
    "void func cannot return values",  // 112
    "'continue' outside of loop",  // 113
    "Unreachable code",  // 114
    "Label redefined",  // 115
    "void type in expression",  // 116
    "Too many chars",  // 117
    "Unresolved type",  // 118
    "Arrays of objects containing zero-size arrays are illegal",  // 119
    "Invalid enumerator",  // 120
    "ILevel can be used only with interrupt service routines",  // 121
    "ILevel value must be integral constant",  // 122
    "ILevel out of range '0..4'",  // 123
    "'}' expected '%s' found",  // 124
    "')' expected, but '%s' found",  // 125
    "'break' outside of loop or switch",  // 126
    "Empty char",  // 127
    "Nonexistent field '%s'",  // 128
    "Illegal char representation: '%s'",  // 129
    "Initializer syntax error: multidimensional array missing subscript",  // 130
    "Too many initializers of subaggregate",  // 131
    "At least one Search Path must be specified",  // 132
    "Not enough RAM for call stack",  // 133
    nullptr,  // 134
    "Parameter '%s' must not be of bit or sbit type",  // 135
    "Function must not have return value of bit or sbit type",  // 136
    "Object must be smaller than 64kb in size: '%s'",  // 137
    "Call signature does not match the function definition signature '%s'",  // 138
    "Available RAM: %s [bytes], Available ROM: %s [bytes]",  // 139
    "%s",  // 140
    "Loading...",  // 141
    "Compilation Started",  // 142
    "Compiled Successfully",  // 143
    "%s %s",  // 144
    "Project Linked Successfully",  // 145
    "All files Preprocessed in %s ms",  // 146
    "All files Compiled in %s ms",  // 147
    "Linked in %s ms",  // 148
    "Project '%s' completed: %s ms",  // 149
    "Bad or missing fosc parameter. Default value 8MHz used",  // 150
    "Specified search path does not exist: '%s'",  // 151
    "Specified include path does not exist: '%s'",  // 152
    "Result is not defined in function: '%s'",  // 153
    "Initialization of extern object '%s'",  // 154
    "Suspicious pointer conversion",  // 155
    "Implicit conversion of pointer to int",  // 156
    "Unknown pragma line ignored: '%s'",  // 157
    "Implicit conversion of int to ptr",  // 158
    "Generated baud rate is %s bps (error = %s percent)",  // 159
    "Unknown memory model '%s', small memory model used instead",  // 160
    "IRP bit must be set manually for indirect access to '%s' variable",  // 161
    "variable '%s' might not have been initialized",  // 162
    "Variable '%s' has been declared, but not used",  // 163
    "Variable '%s' has been eliminated by optimizer",  // 164
    "Time too small, no code generated",  // 165
    "Asm instruction \"%s\" is not supported for %s",  // 166
    "Bad BOOTSZ argument: '%s'",  // 167
    "Bad HEAP argument: '%s'",  // 168
    "Logical expression is always: '%s'",  // 169
    "%s",  // 170
};

// The lookups check a number against these constants, not against the arrays, so the two must
// agree: a constant too large would let a lookup read past the end, one too small would hide the
// last texts. The check also catches a forgotten comma, since two neighbouring literals would then
// merge into one entry and leave the array one short. It cannot notice two texts that changed
// places; for that only the numbers beside the entries help.
static_assert(std::size(kDriverCatalogue) == kDriverMessageCount);
// With codes from 1 the count is also the highest code, so this table ends with code 80 at element
// 79. A text added at the end needs the constant raised by one, and its value is then the new
// code.
static_assert(std::size(kCompErrCatalogue) == kCompilerErrorCount);
// Counted from 1 as well: 22 texts, with 22 as the last valid code.
static_assert(std::size(kCompHintCatalogue) == kCompilerHintCount);
// Counted from 0, so the count is one more than the last number: the table ends at 170 and has 171
// entries. The driver table works the same way, with 158 as its last number and 159 entries.
static_assert(std::size(kLinkerCatalogue) == kLinkerMessageCount);

}  // namespace

// Gives the driver's format text for a number from 0. The result points to a string literal, so it
// stays valid for the whole run and must not be freed or changed. Its "%s" places carry no names
// or numbers, so the wording alone shows which argument comes first: in message 0 the expected
// token precedes the one found. Numeric arguments, such as the milliseconds of message 140, also
// stand at a "%s" and have to be turned into text by the caller.
const char* DriverMessageFormat(int32_t number) {
  // The number is signed, so both ends need a test; a negative one would otherwise read before the
  // table. 158 passes and 159 gives nullptr.
  if (number < 0 || number >= kDriverMessageCount) return nullptr;
  // A number inside the range can still give nullptr, because the entries 37, 66 and 131 hold no
  // text. A caller has to test the result even when it knows that the number is in range.
  return kDriverCatalogue[number];
}

// Gives the format text of a compiler error. Here nullptr means just one thing, a code outside the
// table, since no entry of this table is empty of text. The codes share their values with the
// hints and with the driver and linker numbers, so a code has a meaning only together with the
// table it belongs to: 8 is "Invalid command" here and "Warning: Infinite loop" among the hints.
const char* CompilerErrorFormat(int32_t code) {
  // Code 0 is no error code and is refused; without this test it would become element -1 in the
  // next step. The upper bound is inclusive, unlike in the driver and linker lookups, because the
  // codes start at 1.
  if (code < 1 || code > kCompilerErrorCount) return nullptr;
  // Code 1 reads element 0 and code 80 reads element 79, the last one.
  return kCompErrCatalogue[code - 1];
}

// Gives the format text of a hint or warning, with the severity word already in front. A caller
// that adds a severity of its own would show it twice.
const char* CompilerHintFormat(int32_t code) {
  // Valid codes are 1 to 22; 0 and 23 both give nullptr.
  if (code < 1 || code > kCompilerHintCount) return nullptr;
  // The same shift by one as for the errors: code 8 reads element 7, "Warning: Infinite loop".
  return kCompHintCatalogue[code - 1];
}

// Builds a finished message, not a format, so it needs no table and no filling. The file name goes
// in as it is; running the result through a formatting step later could replace a "%s" that
// happens to be part of the name.
std::string NotSavedText(const std::string& fileName, int error) {
  std::string text = "Could not save as " + fileName;
  // An error of 0 means that no cause is known, and the text then ends after the file name: "Could
  // not save as a.asm". For any other value the platform layer words the reason, which follows
  // after a colon. The error code comes in as an argument, so it has to be taken right after the
  // failed write, before another system call can replace it.
  if (error != 0) text += ": " + platform::WriteErrorReason(fileName, error);
  return text;
}

// Gives the linker's format text for a number from 0, under the same terms as the driver lookup: a
// pointer to constant text, or nullptr. Pass only numbers meant for the linker, since the same
// number in the driver lookup may give another message: 60 is an unresolved extern here, but a bad
// function address there.
const char* LinkerMessageFormat(int32_t number) {
  // Numbers from 0 to 170 pass; -1 and 171 give nullptr.
  if (number < 0 || number >= kLinkerMessageCount) return nullptr;
  // As in the driver table, a valid number may stand for an entry without text, here 37, 68 and
  // 134, so the result needs a test before it is used as a format.
  return kLinkerCatalogue[number];
}

}  // namespace qb
