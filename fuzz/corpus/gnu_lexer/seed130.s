\n \t \b \f \r \v \\ \"
