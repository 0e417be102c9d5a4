nop»nopnop
