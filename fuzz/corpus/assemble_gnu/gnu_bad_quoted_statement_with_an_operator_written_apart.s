# syntax:gnu
	addiu $t0,$t1,1< <20
