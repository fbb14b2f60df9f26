// Routines of the run-time libraries that generated code calls by name, and
// what the caller loads for them. The compiler and the optimizer find these
// routines through the ordinary symbol lookup and call them like any routine;
// the linker links them in from the device's library folder.
#pragma once

#include <cstdint>
#include <string_view>

namespace qb::rtl {

// The system libraries every device lists first.
inline constexpr std::string_view kLibSystem = "__Lib_System";
inline constexpr std::string_view kLibMath = "__Lib_Math";
inline constexpr std::string_view kLibMathDouble = "__Lib_MathDouble";

// Clears the RAM before main; a program's "main" calls it when the lookup
// knows it.
inline constexpr std::string_view kFillZeros = "__FillZeros";

// Heap routines behind the built-ins "New" and "Dispose": the pointer variable
// is the first argument, the size of its target type the second.
inline constexpr std::string_view kGetMem = "GetMem";
inline constexpr std::string_view kFreeMem = "FreeMem";

// String and block copies. The source address goes into Z (R30:R31), the
// destination address into X (R26:R27); copies that are not string copies
// take the length in R24:R25; a source in far code space has bits 16 to 23
// of its address in RAMPZ. "__FZinS" moves X to the end of the string's text.
inline constexpr std::string_view kFindStringEnd = "__FZinS";
inline constexpr std::string_view kCopyString = "__CS2S";            // data string
inline constexpr std::string_view kCopyArray = "__CA2AW";            // data block
inline constexpr std::string_view kCopyCodeString = "__CCS2S";      // near code string
inline constexpr std::string_view kCopyCodeArray = "__CCA2AW";      // near code block
inline constexpr std::string_view kCopyFarCodeString = "__CFCS2S";  // far code string
inline constexpr std::string_view kCopyFarCodeArray = "__CFCA2AW";  // far code block

// Registers of the copy routines' calling contract.
inline constexpr int kCopySourceRegister = 30;       // Z low byte
inline constexpr int kCopyDestinationRegister = 26;  // X low byte
inline constexpr int kCopyLengthRegister = 24;       // R24:R25
inline constexpr int kRampzIoAddress = 91;           // RAMPZ, classic devices
inline constexpr int kRampzIoAddressXmega = 59;      // CPU_RAMPZ, XMEGA devices

// Picks the copy routine by the source's memory space (5 = code), whether the
// source pointer is a far code pointer, and whether a string (char array) is
// copied.
constexpr std::string_view CopyRoutineName(uint8_t sourceSpace, bool farCodePointer,
                                           bool isString) {
  if (sourceSpace == 5) {
    if (farCodePointer) return isString ? kCopyFarCodeString : kCopyFarCodeArray;
    return isString ? kCopyCodeString : kCopyCodeArray;
  }
  return isString ? kCopyString : kCopyArray;
}

// Serial and two-wire initialisers. They are called after the compiler has
// assigned the baud-rate registers; the three-argument "_Advanced" forms must
// have exactly three parameters.
inline constexpr std::string_view kTwiInit = "TWI_Init";
inline constexpr std::string_view kXmegaTwiInit[] = {"TWIC_Init", "TWID_Init", "TWIE_Init",
                                                     "TWIF_Init"};
inline constexpr std::string_view kUartInit[] = {"UART1_Init", "UART2_Init", "UART3_Init",
                                                 "UART4_Init"};
inline constexpr std::string_view kUartInitAdvanced[] = {
    "UART1_Init_Advanced", "UART2_Init_Advanced", "UART3_Init_Advanced",
    "UART4_Init_Advanced"};
inline constexpr std::string_view kXmegaUartInit[] = {
    "UARTC0_Init", "UARTC1_Init", "UARTD0_Init", "UARTD1_Init",
    "UARTE0_Init", "UARTE1_Init", "UARTF0_Init", "UARTF1_Init"};
inline constexpr std::string_view kXmegaUartInitAdvanced[] = {
    "UARTC0_Init_Advanced", "UARTC1_Init_Advanced", "UARTD0_Init_Advanced",
    "UARTD1_Init_Advanced", "UARTE0_Init_Advanced", "UARTE1_Init_Advanced",
    "UARTF0_Init_Advanced", "UARTF1_Init_Advanced"};
inline constexpr int kAdvancedInitParameterCount = 3;

// Arithmetic the AVR has no instruction for. The code generator turns such an
// instruction into a call of one of these; a call destroys the registers of
// the routine's register-use set.
inline constexpr std::string_view kMul8x8U = "_Mul_8x8_U";
inline constexpr std::string_view kMul16x16 = "_Mul_16x16";
inline constexpr std::string_view kMul32x32 = "_Mul_32x32";
inline constexpr std::string_view kHwMul16x16 = "_HWMul_16x16";
inline constexpr std::string_view kHwMul32x32 = "_HWMul_32x32";
inline constexpr std::string_view kDiv8x8U = "_Div_8x8_U";
inline constexpr std::string_view kDiv16x16U = "_Div_16x16_U";
inline constexpr std::string_view kDiv16x16S = "_Div_16x16_S";
inline constexpr std::string_view kDiv32x32U = "_Div_32x32_U";
inline constexpr std::string_view kDiv32x32S = "_Div_32x32_S";
inline constexpr std::string_view kFloatMul = "_float_fpmul1";
inline constexpr std::string_view kFloatDiv = "_float_fpdiv1";
inline constexpr std::string_view kFloatAdd = "_float_fpadd1";
inline constexpr std::string_view kFloatSub = "_float_fpsub1";
inline constexpr std::string_view kFloatEqual = "_float_op_equ";
inline constexpr std::string_view kFloatNotEqual = "_float_op_diff";
inline constexpr std::string_view kFloatGreater = "_float_op_big";
inline constexpr std::string_view kFloatLess = "_float_op_less";
inline constexpr std::string_view kFloatGreaterEqual = "_float_op_gequ";
inline constexpr std::string_view kFloatLessEqual = "_float_op_lequ";
inline constexpr std::string_view kUnsignedToFloat = "_float_ulong2fp";
inline constexpr std::string_view kSignedToFloat = "_float_slong2fp";
inline constexpr std::string_view kFloatToInt = "_float_fpint";

}  // namespace qb::rtl
