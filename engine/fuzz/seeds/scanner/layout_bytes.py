ab c	#
 x
