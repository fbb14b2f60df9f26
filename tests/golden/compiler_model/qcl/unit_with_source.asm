
L__main0:
;unit.qbas,2 :: 		dim i as byte
	LDI        R16, lo_addr(_counter)
	LDS        R17, _counter+1
	STS        PORTB, R16
	LDI        R18, #lo_addr(_counter+0)
	LDI        R19, hi_addr(_counter+2)
	RJMP       $-3
	BREQ       $+4
	RJMP       L_end__main
	CALL       _add+0
	CALL       _ext_fn
; i start address is: 20 (R20)
; i end address is: 20 (R20)
;unit.qbas,99 :: 		unresolved line
	NOP
	SBI        5, BitPos(_flag+0)
	LDI        R20, higher_addr($+2)
	LDI        R21, hi_addr($-2)
	LDI        R22, 255
	RET

; end of _main
