dsll 16
